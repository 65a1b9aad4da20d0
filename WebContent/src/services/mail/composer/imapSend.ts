// Sending through one of the desktop program's own IMAP accounts: the message goes
// to the native client as a send record, which sends it over SMTP and files a copy
// in the account's Sent mailbox. Nothing of the server's message building applies.
//
// Every attachment is gathered as bytes first; one that cannot be read stops the
// send with its name, so no message goes out missing a file the user attached.
import { invokeNative, isNativeShellHost } from '../../../platform/host'
import { bytesToBase64 } from '../../core/transport/types'
import { splitAddresses } from '../../core/engine/mail'
import { getAttachmentBase64, getAttachmentsBatch, sendMessage, type AttachmentData, type ImapAddress, type OutgoingMessage } from '../imap/client'
import { nativeMailboxOf } from '../list/readState'
import { getTARNELClient } from '../../core/tarnel'
import type { ComposeAttachment } from './composerWindows'
import { attachmentError } from './attachmentError'
import { messagePartUrl } from './sessionUrls'
import { useImapStore } from '../../../stores/imap'
import { $t } from '../../../i18n'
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

const OCTET_STREAM = 'application/octet-stream'

/** Runs one gathering step; a failure or an empty answer becomes an error naming the attachment. */
async function gathered(entry: ComposeAttachment, read: () => Promise<string>, contentType: string): Promise<AttachmentData> {
  let data: string
  try {
    data = await read()
  } catch (error) {
    throw attachmentError(entry.name, error)
  }
  if (!data) throw attachmentError(entry.name, new Error('no data'))
  return { filename: entry.name, content_type: contentType, data_base64: data }
}

function sessionBase(): string {
  const client = getTARNELClient()
  return client.getBaseUrl().replace(/\/$/, '') + '/Session/' + client.getSessionId()
}

/** Where the server serves an attachment that lives on it; storage paths are encoded segment by segment. */
function serverDownloadUrl(entry: ComposeAttachment): string {
  if (entry.serverPath) return sessionBase() + '/DOWNLOAD/' + entry.serverPath.replace(/^\//, '').split('/').map(encodeURIComponent).join('/')
  if (entry.partId) return messagePartUrl(entry.mailbox!, entry.uid ?? '', entry.partId, entry.name)
  return sessionBase() + '/MIME/' + encodeURIComponent(entry.mailbox!) + '/' + entry.uid + '/'
}

async function downloadBase64(url: string): Promise<string> {
  if (isNativeShellHost()) return invokeNative<string>('download_file_base64', { url })
  const response = await fetch(url)
  if (!response.ok) throw new Error('Download failed: ' + response.status + ' ' + response.statusText)
  return bytesToBase64(new Uint8Array(await response.arrayBuffer()))
}

/**
 * The attachments in the order the native record carries them: local files, whole
 * messages of IMAP mailboxes, parts of IMAP messages (one batch per message), then
 * everything that lives on the server.
 */
async function gatherAttachments(form: ComposerFormState): Promise<AttachmentData[]> {
  const result: AttachmentData[] = []
  const onImap = (entry: ComposeAttachment) => (entry.mailbox ? nativeMailboxOf(entry.mailbox) : undefined)
  for (const entry of form.attachments.filter((candidate) => candidate.file)) {
    result.push(await gathered(entry, async () => bytesToBase64(new Uint8Array(await entry.file!.arrayBuffer())), entry.type || OCTET_STREAM))
  }
  for (const entry of form.attachments.filter((candidate) => !candidate.file && candidate.isCompleteMessage && onImap(candidate))) {
    const { accountId, mailbox } = onImap(entry)!
    result.push(
      await gathered(entry, async () => (await getAttachmentBase64(accountId, mailbox, String(entry.uid), 'raw')).data_base64, 'message/rfc822'),
    )
  }
  const groups = new Map<string, ComposeAttachment[]>()
  for (const entry of form.attachments.filter(
    (candidate) => !candidate.file && !candidate.isCompleteMessage && candidate.partId && onImap(candidate),
  )) {
    const key = JSON.stringify([entry.mailbox, String(entry.uid)])
    groups.set(key, [...(groups.get(key) ?? []), entry])
  }
  for (const group of groups.values()) {
    const { accountId, mailbox } = onImap(group[0])!
    const answers = getAttachmentsBatch(
      accountId,
      mailbox,
      String(group[0].uid),
      group.map((entry) => entry.partId!),
    )
    // The answers come in the order of the part ids asked for.
    for (const [index, entry] of group.entries()) {
      result.push(await gathered(entry, async () => (await answers)[index]?.data_base64 ?? '', entry.type || OCTET_STREAM))
    }
  }
  for (const entry of form.attachments.filter((candidate) => !candidate.file && !onImap(candidate) && (candidate.serverPath || candidate.mailbox))) {
    result.push(await gathered(entry, () => downloadBase64(serverDownloadUrl(entry)), entry.type || OCTET_STREAM))
  }
  return result
}

/** Sends the form's message through the IMAP account its sender names. */
export async function sendThroughImap(form: ComposerFormState): Promise<void> {
  const accountId = form.sender.slice(IMAP_SENDER_PREFIX.length)
  const account = useImapStore().accounts.find((candidate) => candidate.id === accountId)
  if (!account) throw new Error('IMAP account not found')
  const attachments = await gatherAttachments(form)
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
  // A reply keeps its thread in the recipient's program, as a reply through the server does.
  if (form.replyTo?.messageId) {
    record.in_reply_to = form.replyTo.messageId
    record.references = form.replyTo.references ? form.replyTo.references + ' ' + form.replyTo.messageId : form.replyTo.messageId
  }
  const outcome = await sendMessage(accountId, record)
  // The message went out, so the send succeeds; but the sender must know that the Sent
  // mailbox holds no copy of it.
  if (outcome?.sent_copy_error) window.alert($t('compose.sentCopyMissing', outcome.sent_copy_error))
}
