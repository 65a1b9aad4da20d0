// Helpers a developer calls from the page's console to look into the mail
// side: one sync exchange with the server, emptying the browser cache, and
// the message the mail view has selected.
import { useMailStore } from '../../stores/mail'
import { storageGet } from '../core/browserStorage'
import { clearCacheDb } from './cache/cacheDb'
import { closeFolder, getOpenFolders, openFolder } from './list/folders'
import { getTARNELClient, type RequestResult } from '../core/tarnel'

/** One mailboxSync exchange for the mailbox; a folder opened for it is closed again. */
export async function testMailboxSync(mailbox = 'INBOX', syncID = '0'): Promise<RequestResult> {
  const open = getOpenFolders().get(mailbox)
  const folder = open?.handle ?? (await openFolder(mailbox)).handle
  try {
    const clientID = storageGet('tervalo-sync-clientID') ?? 'test-client'
    return await getTARNELClient().request('mailboxSync', { folder, syncID, clientID, limit: '50' })
  } finally {
    if (!open) await closeFolder(mailbox).catch(() => undefined)
  }
}

export function clearCache(): Promise<void> {
  return clearCacheDb()
}

export function debugEmail(): unknown {
  return useMailStore().selectedEmail ?? undefined
}
