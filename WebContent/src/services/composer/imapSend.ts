// Sending through one of the desktop program's own IMAP accounts: the message goes
// to the native client as a send record, which sends it over SMTP and files a copy
// in the account's Sent mailbox. Nothing of the server's message building applies.
//
// Not built here yet: attachments stored on an IMAP account or on the server (only
// local files are carried so far) and the reply headers.
import { bytesToBase64 } from '../transport/types'
import { splitAddresses } from '../engine'
import { sendMessage, type AttachmentData, type ImapAddress, type OutgoingMessage } from '../imap/client'
import { useImapStore } from '../../stores/imap'
import { $t } from '../../i18n'
import { IMAP_SENDER_PREFIX, type ComposerFormState } from './formState'
import { htmlToPlainText } from './messageText'

function unquoted(name: string): string {
  return name.length >= 2 && name.startsWith('"') && name.endsWith('"') ? name.slice(1, -1).replace(/\\(["\\])/g, '$1') : name
}

/** The native recipients of one address field. */
export function imapRecipients(entries: readonly string[]): ImapAddress[] {
  return splitAddresses(entries.join(', '))
    .map((piece) => piece.trim())
    .filter(Boolean)
    .map((piece) => {
      const match = /^(.*?)\s*<([^<>]*)>$/s.exec(piece)
      // The quotes that kept a comma inside the name are no part of it; the native side quotes as it needs.
      return match ? { name: unquoted(match[1].trim()), email: match[2] } : { name: '', email: piece }
    })
}

async function localFileAttachments(form: ComposerFormState): Promise<AttachmentData[]> {
  const gathered: AttachmentData[] = []
  for (const entry of form.attachments) {
    if (!entry.file) continue
    const bytes = new Uint8Array(await entry.file.arrayBuffer())
    gathered.push({ filename: entry.name, content_type: entry.type || 'application/octet-stream', data_base64: bytesToBase64(bytes) })
  }
  return gathered
}

/** Sends the form's message through the IMAP account its sender names. */
export async function sendThroughImap(form: ComposerFormState): Promise<void> {
  const accountId = form.sender.slice(IMAP_SENDER_PREFIX.length)
  const account = useImapStore().accounts.find((candidate) => candidate.id === accountId)
  if (!account) throw new Error('IMAP account not found')
  const attachments = await localFileAttachments(form)
  const record: OutgoingMessage = {
    from: { name: account.name || '', email: account.email },
    to: imapRecipients(form.to),
    cc: imapRecipients(form.cc),
    bcc: imapRecipients(form.bcc),
    subject: form.subject,
    text_body: htmlToPlainText(form.html),
    html_body: form.html,
    sign_message: form.options.signMessage,
    encrypt_message: form.options.encryptMessage,
    attachments: attachments.length ? attachments : undefined,
    save_to_sent: true,
  }
  const outcome = await sendMessage(accountId, record)
  // The message went out, so the send succeeds; but the sender must know that the Sent
  // mailbox holds no copy of it.
  if (outcome?.sent_copy_error) window.alert($t('compose.sentCopyMissing', outcome.sent_copy_error))
}
