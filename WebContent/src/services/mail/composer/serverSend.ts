// Sending through the server: the composer's message becomes the protocol's EMail
// element, which the server turns into MIME, sends and files in a Sent mailbox.
// Attachments that already live on the server travel by reference.
//
// Files from this computer are uploaded into the session first and referred to by
// their upload id. An upload that fails stops the send: a message must never go out
// quietly without a file the user attached.
//
// Pasted pictures travel as inline parts uploaded into the session, and the pictures
// of a replied-to message of this session as their bytes (outgoingHtml.ts).
import { getFolderHandle } from '../list'
import { uidListBody } from '../list/messageActions'
import { getAccountName, getDirectoryBooks, getRealName, prefText } from '../../core/prefs'
import { splitAddresses } from '../../core/engine/mail'
import { serializeXmlNode } from '../../core/engine/protocol'
import { getTARNELClient, RequestRefusedError, type TARNELElement } from '../../core/tarnel'
import { isStoredDraft } from './draftsMailbox'
import type { ComposerFormState } from './formState'
import { htmlToPlainText, stripControlChars, wrapMessageLines } from './messageText'
import { mimeTypeForExtension } from './mimeTypes'
import { attachmentError } from './attachmentError'
import { extractAndUploadInlineImages, inlineSessionImages, normalizeOutgoingHtml } from './outgoingHtml'
import { uploadAttachmentFile, type InlineImage } from './sessionUpload'

export type AttachmentSpec =
  | { kind: 'uploaded'; name: string; size: number; uploadId: string; type?: string; subType?: string; disposition: 'attachment' }
  | { kind: 'stored'; name: string; size: number; mailbox: string; UID?: number; partId: string; contentID?: string; type?: string; subType?: string }
  | { kind: 'message'; name: string; size: number; mailbox: string; UID: number }
  | { kind: 'storage'; name: string; size: number; accountStoragePath: string; type?: string; subType?: string; disposition: 'attachment' }

export interface OutgoingMessage {
  to: string
  cc: string
  bcc: string
  subject: string
  body: string
  textBody: string
  priority: 'normal' | 'high'
  requestReadReceipt: boolean
  requestDeliveryReceipt: boolean
  signMessage: boolean
  encryptMessage: boolean
  draftUID?: number
  draftMailbox?: string
  attachments?: AttachmentSpec[]
  inlineImages?: InlineImage[]
  inReplyTo?: string
  references?: string
  fromEmail?: string
  fromRealName?: string
  sendAsSentBox?: string
}

function splitType(type: string | undefined): { type?: string; subType?: string } {
  if (!type || !type.includes('/')) return {}
  const at = type.indexOf('/')
  return { type: type.slice(0, at), subType: type.slice(at + 1) }
}

async function uploadedSpec(name: string, size: number, file: File, type: string | undefined): Promise<AttachmentSpec> {
  try {
    return { kind: 'uploaded', name, size, uploadId: await uploadAttachmentFile(file), ...splitType(type), disposition: 'attachment' }
  } catch (error) {
    throw attachmentError(name, error)
  }
}

async function attachmentSpecs(form: ComposerFormState): Promise<AttachmentSpec[]> {
  const specs: AttachmentSpec[] = []
  for (const entry of form.attachments) {
    const base = { name: entry.name, size: entry.size }
    if (entry.serverPath) {
      const type = entry.type?.includes('/') ? entry.type : mimeTypeForExtension(entry.name)
      specs.push({ kind: 'storage', ...base, accountStoragePath: entry.serverPath.replace(/^\//, ''), ...splitType(type), disposition: 'attachment' })
    } else if (entry.isCompleteMessage && entry.uid !== undefined && entry.mailbox) {
      specs.push({ kind: 'message', ...base, mailbox: entry.mailbox, UID: Number(entry.uid) })
    } else if (entry.partId && entry.mailbox) {
      specs.push({
        kind: 'stored',
        ...base,
        mailbox: entry.mailbox,
        UID: entry.uid === undefined ? undefined : Number(entry.uid),
        partId: entry.partId,
        contentID: entry.contentId,
        ...splitType(entry.type),
      })
    } else if (entry.file) {
      specs.push(await uploadedSpec(entry.name, entry.size, entry.file, entry.type || entry.file.type))
    }
  }
  return specs
}

export async function buildOutgoingMessage(form: ComposerFormState): Promise<OutgoingMessage> {
  const attachments = await attachmentSpecs(form)
  const { html, images } = await extractAndUploadInlineImages(normalizeOutgoingHtml(await inlineSessionImages(form.html)))
  const message: OutgoingMessage = {
    to: form.to.join(', '),
    cc: form.cc.join(', '),
    bcc: form.bcc.join(', '),
    subject: form.subject,
    body: html,
    textBody: htmlToPlainText(html),
    priority: form.options.priority,
    requestReadReceipt: form.options.requestReadReceipt,
    requestDeliveryReceipt: form.options.requestDeliveryReceipt,
    signMessage: form.options.signMessage,
    encryptMessage: form.options.encryptMessage,
    draftUID: form.draftUID,
    draftMailbox: form.draftMailbox,
  }
  if (attachments.length) message.attachments = attachments
  if (images.length) message.inlineImages = images
  if (form.replyTo?.messageId) {
    message.inReplyTo = form.replyTo.messageId
    message.references = form.replyTo.references ? form.replyTo.references + ' ' + form.replyTo.messageId : form.replyTo.messageId
  }
  const identity = form.sendAsIdentities.find((candidate) => candidate.email === form.sender)
  if (identity) {
    message.fromEmail = identity.email
    message.fromRealName = identity.realName
    message.sendAsSentBox = identity.sentBox
  }
  return message
}

interface Recipient {
  email: string
  realName?: string
}

/** The recipients of an address text: a name (quoted or not) before an address in brackets, or a bare address. */
export function parseRecipientList(text: string | Recipient[]): Recipient[] {
  if (Array.isArray(text)) return text
  const recipients: Recipient[] = []
  for (const raw of splitAddresses(text)) {
    const piece = raw.trim()
    if (!piece) continue
    const match = /^\s*(?:"([^"]*)"|([^<]*?))\s*<([^<>]+)>\s*$/.exec(piece)
    if (match) {
      const name = (match[1] ?? match[2] ?? '').trim()
      recipients.push(name ? { email: match[3].trim(), realName: name } : { email: match[3].trim() })
      continue
    }
    const bare = piece.replace(/^[^<]*</, '').replace(/>.*$/, '')
    const email = bare.includes('@') ? bare : piece
    if (email) recipients.push({ email })
  }
  return recipients
}

const element = (tagName: string, attributes: Record<string, string | undefined> = {}, content: string | TARNELElement[] = []): TARNELElement => {
  const node: TARNELElement = { _tagName: tagName }
  for (const [name, value] of Object.entries(attributes)) if (value !== undefined) node[name] = value
  if (typeof content === 'string') node._text = content
  else if (content.length) node._children = content
  return node
}

const textPart = (subtype: string, text: string) => element('MIME', { type: 'text', subtype, charset: 'utf-8' }, text)

function bodyTree(message: OutgoingMessage): TARNELElement {
  const pictures = (message.inlineImages ?? []).filter((image) => image.uploadId)
  const alternative = (html: TARNELElement) =>
    element('MIME', { type: 'multipart', subtype: 'alternative' }, [...(message.textBody ? [textPart('plain', message.textBody)] : []), html])
  // The HTML with the pictures it refers to by content id.
  const related = () =>
    alternative(
      element('MIME', { type: 'multipart', subtype: 'related' }, [
        textPart('html', message.body),
        ...pictures.map((image) => element('MIME', { uploadID: image.uploadId, contentID: image.contentId, type: 'image', disposition: 'inline' })),
      ]),
    )
  const text = () => (pictures.length ? related() : alternative(textPart('html', message.body)))
  if (message.attachments?.length) {
    return element('MIME', { type: 'multipart', subtype: 'mixed' }, [text(), ...message.attachments.flatMap(attachmentMimeElement)])
  }
  if (pictures.length) return related()
  if (message.body && message.textBody) return text()
  if (message.body) return textPart('html', message.body)
  if (message.textBody) return textPart('plain', message.textBody)
  return textPart('html', '')
}

export function attachmentMimeElement(spec: AttachmentSpec): TARNELElement[] {
  switch (spec.kind) {
    case 'uploaded':
      return [element('MIME', { uploadID: spec.uploadId, type: spec.type, subtype: spec.subType, disposition: spec.disposition })]
    case 'stored':
      return [element('copyMIME', { folder: spec.mailbox, UID: spec.UID === undefined ? undefined : String(spec.UID), partID: spec.partId })]
    case 'message':
      return [element('copyMIME', { folder: spec.mailbox, UID: String(spec.UID) })]
    case 'storage':
      return [element('MIME', { fileName: spec.accountStoragePath, type: spec.type, subtype: spec.subType, 'disposition-filename': spec.name })]
  }
}

function addressElements(name: string, text: string): TARNELElement[] {
  return parseRecipientList(text).map((recipient) => element(name, { realName: recipient.realName }, recipient.email))
}

/** The request's content: a wrapper whose one child is the EMail element. */
export function buildEmailRequestXml(message: OutgoingMessage): TARNELElement {
  message.body = stripControlChars(wrapMessageLines(message.body))
  if (message.textBody) message.textBody = stripControlChars(wrapMessageLines(message.textBody))
  const accountName = getAccountName()
  const realName = getRealName() || undefined
  const children: TARNELElement[] = [
    element('X-Mailer', {}, 'Tervalo'),
    ...addressElements('To', message.to),
    ...addressElements('Cc', message.cc),
    ...addressElements('Bcc', message.bcc),
    element('Subject', {}, message.subject),
    element('MIME-Version', {}, '1.0'),
  ]
  if (message.priority === 'high') children.push(element('X-Priority', {}, '1'), element('Importance', {}, 'high'))
  if (message.requestReadReceipt) children.push(element('Disposition-Notification-To', {}, accountName))
  if (message.requestDeliveryReceipt) children.push(element('Return-Receipt-To', {}, accountName))
  if (message.inReplyTo) children.push(element('In-Reply-To', {}, message.inReplyTo))
  if (message.references) children.push(element('References', {}, message.references))
  children.push(bodyTree(message))
  if (message.fromEmail) {
    children.push(element('From', { realName: message.fromRealName || undefined }, message.fromEmail), element('Sender', { realName }, accountName))
  } else {
    children.push(element('From', { realName }, accountName))
  }
  const email = element('EMail', { charset: 'utf-8', sign: message.signMessage ? 'yes' : undefined }, children)
  return element('wrapper', {}, [message.encryptMessage ? encryptedEnvelope(email) : email])
}

/**
 * The address books the server looks the recipients' certificates up in: the own
 * contacts mailbox, then each directory book in parentheses. Read from this account's
 * preferences at each send, so a later login never uses another account's books.
 */
function certificateAddressBooks(): string[] {
  return [prefText('ContactsBox') || 'Contacts', ...getDirectoryBooks().map((book) => '(' + book.name + ')')]
}

/**
 * An encrypted message: the header elements stay outside, with the address books to
 * find the recipients' certificates in, and the whole message travels inside.
 */
function encryptedEnvelope(email: TARNELElement): TARNELElement {
  const inner = structuredClone(email)
  const books: Record<string, string> = {}
  certificateAddressBooks().forEach((book, at) => {
    books['addressBook' + (at === 0 ? '' : at)] = book
  })
  const headers = (email._children ?? []).filter((child) => child._tagName !== 'MIME')
  return element('EMail', { charset: 'utf-8', encrypt: 'yes', ...books }, [...headers, inner])
}

export function ownSentBox(): string {
  const own = prefText('SentBox')
  return own === '' ? 'Sent' : own
}

function sentBox(message: OutgoingMessage): string {
  if (message.fromEmail && message.sendAsSentBox) return '~' + message.fromEmail + '/' + message.sendAsSentBox
  return ownSentBox()
}

/** Removes the draft this message replaces; a draft left behind is no reason to fail a sent message. */
async function removeReplacedDraft(message: OutgoingMessage): Promise<void> {
  if (!isStoredDraft(message.draftUID, message.draftMailbox)) return
  try {
    const folder = await getFolderHandle(message.draftMailbox!)
    await getTARNELClient().request('messageRemove', { folder, requestBody: uidListBody([String(message.draftUID)]) })
  } catch {
    // The send itself succeeded; the old draft stays in the drafts mailbox.
  }
}

/** Hands the message to the server; the server's refusal is thrown. */
export async function submitComposedMessage(message: OutgoingMessage): Promise<true> {
  for (const spec of message.attachments ?? []) {
    if ((spec.kind === 'stored' || spec.kind === 'message') && spec.UID !== undefined) spec.mailbox = await getFolderHandle(spec.mailbox)
  }
  const [email] = buildEmailRequestXml(message)._children!
  const submit = (targetMailbox: string) =>
    getTARNELClient().request('messageSubmit', {
      flags: 'Seen',
      targetMailbox,
      useDSN: message.requestDeliveryReceipt ? 'yes' : undefined,
      body: serializeXmlNode(email),
    })
  const target = sentBox(message)
  try {
    await submit(target)
  } catch (error) {
    // The identity's own Sent box may be out of reach; the server then refuses the
    // message, which goes out again with its copy in ours. Any other failure (no
    // answer, a time-out) may have sent it already: sending again could send it twice.
    if (target === ownSentBox() || !(error instanceof RequestRefusedError)) throw error
    await submit(ownSentBox())
  }
  await removeReplacedDraft(message)
  return true
}
