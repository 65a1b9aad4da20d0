// Marking messages read or unread. Mailboxes of the native IMAP mode
// ("__imap__/<account id>/<mailbox path>") go to the desktop program's flag
// command; every other mailbox is marked on the server.
import { getMessages, setFlags } from '../imap/client'
import { getTARNELClient } from '../../core/tarnel'
import { getFolderHandle } from './folders'
import { uidListBody } from './messageActions'

const NATIVE_MAILBOX_PREFIX = '__imap__/'

export interface NativeMailbox {
  accountId: string
  mailbox: string
}

/** The account and IMAP mailbox a native-mode path names; undefined for a server mailbox. */
export function nativeMailboxOf(path: string): NativeMailbox | undefined {
  if (!path.startsWith(NATIVE_MAILBOX_PREFIX)) return undefined
  const rest = path.slice(NATIVE_MAILBOX_PREFIX.length)
  const slash = rest.indexOf('/')
  if (slash < 0) return undefined
  return { accountId: rest.slice(0, slash), mailbox: rest.slice(slash + 1) }
}

export function markMessagesRead(mailbox: string, uids: string[]): Promise<void> {
  return markReadState(mailbox, uids, true)
}

export function markMessagesUnread(mailbox: string, uids: string[]): Promise<void> {
  return markReadState(mailbox, uids, false)
}

async function markReadState(mailbox: string, uids: string[], read: boolean): Promise<void> {
  if (uids.length === 0) return
  const native = nativeMailboxOf(mailbox)
  if (native) return markNative(native, uids, read)
  const folder = await getFolderHandle(mailbox)
  await getTARNELClient().request('messageMark', { folder, flags: read ? 'Read' : 'Unread', requestBody: uidListBody(uids) })
}

// The native flag command replaces a message's whole flag list, so the flags
// other than Seen are read first and sent back with it: marking a message read
// must not clear its Flagged or Answered flag on the IMAP server. "Recent" is
// the server's own and cannot be set.
async function markNative({ accountId, mailbox }: NativeMailbox, uids: string[], read: boolean): Promise<void> {
  if (uids.length === 0) return
  const current = new Map((await getMessages(accountId, mailbox)).map((summary) => [String(summary.uid), summary.flags]))
  for (const uid of uids) {
    const kept = (current.get(String(uid)) ?? []).filter((flag) => flag !== 'Seen' && flag !== 'Recent')
    await setFlags(accountId, mailbox, uid, read ? ['Seen', ...kept] : kept)
  }
}
