// The messages of a user's mailboxes ({path: [messages]} or {path: {uidValidity,
// syncID, messages}} in a user's description) and how the server writes them: as the
// summary items of a folder listing and as the full message of a read.
//
// A test describes a message with plain values:
//   {uid?, from, to?, cc?, bcc?, subject?, date?, size?, flags?, contentType?,
//    mime?, decrypted?, smime?, body?, attachments?, partContents?}
// Addresses are "Name <address>" or a bare address; `date` is the server's date
// text (YYYYMMDDTHHMMSS); `mime` is the XML of the message's MIME tree (a text
// part holding "(no text)" when absent); `smime` = {subject, commonName, base64}
// describes the signer's certificate, reported inside the message and with its
// Base64 form only when the read asks for it. `body` (text) and `attachments`
// ([{filename, content}]) are what the server's mail index holds of the message.
import { describeEvents } from './calendarItems.mjs'
import { describeTasks } from './taskItems.mjs'
// A contact is a message with `vcard`, the XML text of its card (contactCards.mjs).
import { cardFields, readCard } from './contactCards.mjs'
import { el, parseXml, serialize } from './xml.mjs'

/** The listing fields a mailbox open may ask for, as the server names them. */
export const LISTING_FIELDS = ['FLAGS', 'E-From', 'E-To', 'E-Cc', 'E-Bcc', 'Subject', 'INTERNALDATE', 'SIZE', 'X-Color', 'Content-Type', 'X-Telnum', 'Organization']

function addressList(value) {
  if (value === undefined || value === null) return []
  return Array.isArray(value) ? value.map(String) : [String(value)]
}

function newMessage(uid, spec) {
  const card = spec.vcard ? readCard(spec.vcard) : null
  if (card?.error) throw new Error(card.error)
  const fields = card ? cardFields(card.card) : {}
  return {
    vcard: card ? card.card : null,
    telnum: fields.telnum ?? '',
    organization: fields.organization ?? '',
    uid,
    from: spec.from ?? '',
    to: fields.to ?? addressList(spec.to),
    cc: addressList(spec.cc),
    bcc: addressList(spec.bcc),
    subject: fields.subject ?? spec.subject ?? '',
    date: spec.date ?? '20260101T120000',
    size: spec.size ?? 1000,
    flags: [...(spec.flags ?? [])],
    color: spec.color ?? '',
    contentType: spec.contentType ?? 'text/plain',
    mime: spec.mime ?? '<MIME type="text" subtype="plain" partID="1">(no text)</MIME>',
    smime: spec.smime ?? null,
    body: spec.body ?? '',
    attachments: spec.attachments ?? [],
    // Part ID → the bytes the part URL serves (messageParts.mjs).
    partContents: spec.partContents ?? {},
    // The MIME tree of an encrypted message (whose `mime` is the pkcs7-mime part) as
    // the server reads it for a session that holds the unlocked key.
    decrypted: spec.decrypted ?? null,
    // The page the server's FORMAT rendering answers for the message, when a test sets one (noteRendering.mjs).
    rendering: spec.rendering ?? null,
  }
}

/**
 * `mailboxClass` tells groupware mailboxes apart ("IPF.Appointment", ...); mail has none.
 * `acl` = {pattern: rights} grants other accounts access (mailboxAccess.mjs).
 *
 * Every change of a mailbox takes the next number of its change sequence, so that the
 * delta request (areas/mailboxSync.mjs) can tell what changed since a sync point:
 * a message keeps the numbers of its arrival and of its last flag change, a removed
 * message leaves a tombstone with the number of its removal.
 */
export function createMailbox(path, { uidValidity = 1, syncID, mailboxClass = '', acl = {}, messages = [], events = [], tasks = [] } = {}) {
  // `events` seed a calendar mailbox (calendarItems.mjs), `tasks` a task list (taskItems.mjs).
  const mailbox = { path, uidValidity, syncID, mailboxClass, acl: new Map(Object.entries(acl)), nextUid: 1, messages: new Map(), changeSeq: 0, removed: [], eventSpecs: events, taskSpecs: tasks }
  for (const spec of messages) addMessage(mailbox, spec)
  return mailbox
}

/** Adds a message under its own UID (when given) or the next free one; answers it. */
export function addMessage(mailbox, spec) {
  const uid = spec.uid !== undefined ? Number(spec.uid) : mailbox.nextUid
  const message = newMessage(uid, spec)
  message.addedSeq = message.changedSeq = ++mailbox.changeSeq
  mailbox.messages.set(uid, message)
  mailbox.nextUid = Math.max(mailbox.nextUid, uid + 1)
  return message
}

export function setMessageFlags(mailbox, message, flags) {
  if (flags.length === message.flags.length && flags.every((flag) => message.flags.includes(flag))) return
  message.flags = flags
  message.changedSeq = ++mailbox.changeSeq
}

export function removeMessage(mailbox, uid) {
  const message = mailbox.messages.get(uid)
  if (!message) return
  mailbox.messages.delete(uid)
  mailbox.removed.push({ uid, seq: ++mailbox.changeSeq, message })
}

/**
 * The user's mailboxes from a test's description: {path: [messages]} or
 * {path: {uidValidity, mailboxClass, messages}}. INBOX always exists.
 */
export function createMailboxes(description = {}) {
  const mailboxes = new Map([['INBOX', createMailbox('INBOX')]])
  for (const [path, value] of Object.entries(description)) {
    mailboxes.set(path, createMailbox(path, Array.isArray(value) ? { messages: value } : value))
  }
  return mailboxes
}

export function describeMailbox(mailbox) {
  return {
    path: mailbox.path,
    uidValidity: mailbox.uidValidity,
    mailboxClass: mailbox.mailboxClass,
    messages: [...mailbox.messages.values()].map((message) => ({
      uid: message.uid,
      subject: message.subject,
      flags: [...message.flags],
      ...(message.vcard ? { vcard: serialize(message.vcard) } : {}),
    })),
    events: mailbox.mailboxClass === 'IPF.Appointment' ? describeEvents(mailbox) : undefined,
    tasks: mailbox.mailboxClass === 'IPF.Task' ? describeTasks(mailbox) : undefined,
  }
}

/** Splits "Name <address>" into its parts; a bare address has no name. */
function splitAddress(text) {
  const match = /^\s*"?([^"<]*?)"?\s*<([^>]*)>\s*$/.exec(text)
  return match ? { name: match[1], address: match[2] } : { name: '', address: text.trim() }
}

function addressElement(name, text) {
  const { name: realName, address } = splitAddress(text)
  return el(name, { realName: realName || undefined }, address)
}

const SORT_KEYS = {
  INTERNALDATE: (message) => message.date,
  From: (message) => splitAddress(message.from).name || splitAddress(message.from).address,
  Subject: (message) => message.subject,
  SIZE: (message) => message.size,
}

/** The mailbox's messages in the open's sort order; equal keys keep UID order. */
export function sortedMessages(mailbox, sortField, sortOrder) {
  return sortMessages([...mailbox.messages.values()], sortField, sortOrder)
}

export function sortMessages(messages, sortField, sortOrder) {
  const key = SORT_KEYS[sortField] ?? SORT_KEYS.INTERNALDATE
  const direction = sortOrder === 'asc' ? 1 : -1
  return messages.sort((a, b) => {
    const left = key(a)
    const right = key(b)
    if (left < right) return -direction
    if (left > right) return direction
    return a.uid - b.uid
  })
}

function listingField(message, field) {
  switch (field) {
    case 'FLAGS':
      return [el('FLAGS', {}, message.flags.join(','))]
    case 'E-From':
      return message.from ? [addressElement('E-From', message.from)] : []
    case 'E-To':
      return message.to.map((address) => addressElement('E-To', address))
    case 'E-Cc':
      return message.cc.map((address) => addressElement('E-Cc', address))
    case 'E-Bcc':
      return message.bcc.map((address) => addressElement('E-Bcc', address))
    case 'Subject':
      return [el('Subject', {}, message.subject)]
    case 'INTERNALDATE':
      return [el('INTERNALDATE', {}, message.date)]
    case 'SIZE':
      return [el('SIZE', {}, String(message.size))]
    case 'X-Color':
      return message.color ? [el('X-Color', {}, message.color)] : []
    case 'Content-Type':
      return [el('Content-Type', {}, message.contentType)]
    case 'X-Telnum':
      return message.telnum ? [el('X-Telnum', {}, message.telnum)] : []
    case 'Organization':
      return message.organization ? [el('Organization', {}, message.organization)] : []
    default:
      return []
  }
}

/** The child elements of a summary item: the fields the open asked for (all when none). */
export function listingFields(message, fields) {
  return (fields.length ? fields : LISTING_FIELDS).flatMap((field) => listingField(message, field))
}

/** One summary item of a folder listing, with the fields the open asked for. */
export function listingItem(handle, index, message, fields) {
  return el('folderReport', { folder: handle, index, UID: message.uid }, listingFields(message, fields))
}

function signatureElement(smime, withCertificate) {
  const certificate = [el('subject', {}, [el('cn', {}, smime.commonName ?? '')])]
  if (withCertificate) certificate.push(el('base64', {}, smime.base64 ?? ''))
  return el('SMIMESignature', {}, [el('x509', { subject: smime.subject ?? '' }, certificate)])
}

/** The full message as a read answers it; a contact's card stands inside its MIME part. */
/**
 * The parts' contents fill the answer in order up to `sizeLimit` bytes; a part whose content
 * would pass it comes without its content, so a limit of 0 answers the structure alone.
 */
function withinSizeLimit(element, sizeLimit, used = { bytes: 0 }) {
  let text = element.text
  if (element.name === 'MIME' && text) {
    const bytes = Buffer.byteLength(text, 'utf8')
    if (used.bytes + bytes > sizeLimit) text = ''
    else used.bytes += bytes
  }
  return { ...element, text, children: element.children.map((child) => withinSizeLimit(child, sizeLimit, used)) }
}

export function messageElement(handle, message, { withCertificate = false, decrypt = false, sizeLimit = Infinity } = {}) {
  if (message.vcard) {
    const mime = el('MIME', { type: 'text', subtype: 'xml', partID: '1' }, [el('EMPart', {}, [message.vcard])])
    return el('folderMessage', { folder: handle, UID: message.uid, SIZE: message.size }, [el('EMail', {}, [el('Subject', {}, message.subject), mime])])
  }
  const headers = [
    addressElement('From', message.from),
    ...message.to.map((address) => addressElement('To', address)),
    ...message.cc.map((address) => addressElement('Cc', address)),
    el('Subject', {}, message.subject),
    el('Date', {}, message.date),
    el('Message-ID', {}, `<${message.uid}@sim.example>`),
  ]
  const parts = [withinSizeLimit(parseXml(decrypt && message.decrypted ? message.decrypted : message.mime), sizeLimit)]
  if (message.smime) parts.push(signatureElement(message.smime, withCertificate))
  return el('folderMessage', { folder: handle, UID: message.uid, SIZE: message.size }, [el('EMail', {}, [...headers, ...parts])])
}
