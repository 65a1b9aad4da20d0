// The mail store's message contents: loading a message (through the native
// client in the native IMAP mode, else from the offline cache and the server)
// and attaching it to its list entry, or keeping it apart while a server
// search is shown; and the signer's certificate a signed message offers.
import { isDesktopHost } from '../../platform/host'
import { cacheEmailContent, getCachedEmailContent, isCacheReady } from '../../services/mail/cache/offlineCache'
import { errorText } from '../../services/core/errorText'
import * as imap from '../../services/mail/imap/client'
import { nativeMailboxOf, readMessage, type FullMessage } from '../../services/mail/list'
import * as offlineSync from '../../services/mail/sync'
import { searchActive } from '../../services/mail/search'
import { useImapStore } from '../imap'
import { nativeMessageContent } from './nativeContent'
import type { MessageSelection } from './selection'
import { background, contentKey, withFlag, type MailState } from './state'
import type { MailListEntry, MessageContent } from './types'

/** The bare address of a "Name <address>" text. */
function senderAddress(from: string): string {
  return from
    .replace(/^[^<]*</, '')
    .replace(/>.*$/, '')
    .trim()
}

function mergedContent(entry: MailListEntry, content: MessageContent): MessageContent {
  return {
    htmlBody: content.htmlBody,
    textBody: content.textBody,
    attachments: content.attachments,
    headers: content.headers,
    from: entry.from || content.from || '',
    to: entry.to || content.to || '',
    cc: entry.cc || content.cc,
    bcc: entry.bcc || content.bcc,
    subject: content.subject || entry.subject,
    syncRequest: content.syncRequest,
    smime: content.smime,
  }
}

export function messageContent(state: MailState, { listEntry }: MessageSelection) {
  const { currentFolder, searchContents, pendingCertificate, error } = state
  // Messages whose certificate was offered already, for the store's life.
  const certificateOffers = new Set<string>()

  function attachContent(folder: string, uid: string, content: MessageContent): void {
    const entry = listEntry(folder, uid)
    if (searchActive.value) {
      const stored: MessageContent = { htmlBody: content.htmlBody, textBody: content.textBody, attachments: content.attachments }
      for (const key of ['headers', 'subject', 'messageId', 'references', 'syncRequest', 'iCalendarRequest', 'smime'] as const) {
        if (content[key] !== undefined) (stored as Record<string, unknown>)[key] = content[key]
      }
      searchContents.value = { ...searchContents.value, [contentKey(folder, uid)]: stored }
      if (entry) Object.assign(entry, mergedContent(entry, content))
      return
    }
    if (entry) Object.assign(entry, mergedContent(entry, content), { iCalendarRequest: content.iCalendarRequest })
  }

  async function loadNativeContent(folder: string, uid: string): Promise<void> {
    const native = nativeMailboxOf(folder)!
    const content = nativeMessageContent(await imap.getMessage(native.accountId, native.mailbox, uid))
    if (searchActive.value) return attachContent(folder, uid, content)
    if (folder !== currentFolder.value) return
    const nativeStore = useImapStore()
    const entry = nativeStore.emails.find((candidate) => candidate.uid === uid && candidate.folder === folder)
    if (!entry) return
    const merged = { ...entry, ...mergedContent(entry, content) }
    nativeStore.replaceMessage(merged.read ? merged : { ...merged, read: true, flags: withFlag(merged.flags, 'Seen', true) })
  }

  function offerCertificate(folder: string, uid: string, message: FullMessage): void {
    const smime = message.smime
    if (!smime?.signed || !smime.x509Base64) return
    const key = contentKey(folder, uid)
    if (certificateOffers.has(key)) return
    certificateOffers.add(key)
    const email = senderAddress(message.from ?? '')
    if (email) pendingCertificate.value = { email, name: smime.signerName ?? '', x509Base64: smime.x509Base64 }
  }

  async function loadEmailContent(folder: string, uid: string): Promise<void> {
    try {
      if (nativeMailboxOf(folder)) return await loadNativeContent(folder, uid)
      const desktopCache = isDesktopHost() && isCacheReady()
      let cachedShown = false
      if (desktopCache) {
        const cached = await getCachedEmailContent(folder, uid)
        if (cached) {
          const { htmlBody, textBody, attachments, headers } = cached
          attachContent(folder, uid, { htmlBody, textBody, attachments, headers } as MessageContent)
          cachedShown = true
          if (offlineSync.isOffline.value) return
        }
      }
      if (offlineSync.isOffline.value && !cachedShown) {
        error.value = 'Email content not available offline'
        return
      }
      const message = await readMessage(folder, uid)
      offerCertificate(folder, uid, message)
      attachContent(folder, uid, message)
      if (desktopCache) {
        const { htmlBody, textBody, attachments, headers, messageId, references } = message
        background(
          cacheEmailContent(folder, uid, { htmlBody: htmlBody ?? '', textBody: textBody ?? '', attachments, headers, messageId, references }),
        )
      }
    } catch (failure) {
      error.value = errorText(failure, 'Failed to load email')
    }
  }

  return { loadEmailContent }
}
