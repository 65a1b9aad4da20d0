// messageSubmit: the account sends the message its `EMail` element describes.
// Files uploaded into the session are taken by their `uploadID`; an id the session
// never uploaded is refused before anything goes out. The server remembers the
// message as submitted, delivers it into the INBOX of every recipient who is an
// account here, with the EMail's MIME tree as its content, and files the copy in
// `targetMailbox`: the own mailbox is made when missing, another account's must
// exist and grant the insert right.
//
// `sign` "yes" and `encrypt` "yes" need the account's S/MIME key unlocked in this
// session ("no active private key" otherwise). An encrypted message keeps its header
// elements outside and carries the whole message as a nested EMail, with the address
// books to look the recipients' certificates up in (`addressBook`, `addressBook1`, …).
import { storageOf } from '../fileStorage.mjs'
import { holdsRight, resolveMailbox } from '../mailboxAccess.mjs'
import { addMessage, createMailbox } from '../mailboxes.mjs'
import { announcingCounts } from '../mailboxNotices.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { hasActiveKey } from './smime.mjs'
import { attr, serialize } from '../xml.mjs'

const textOf = (email, name) => email.children.find((child) => child.name === name)?.text.trim() ?? ''

function* mimeElements(element) {
  for (const child of element.children) {
    if (child.name !== 'MIME') continue
    yield child
    yield* mimeElements(child)
  }
}

/** The uploaded files the message refers to: [{uploadId, name, type, base64}]. */
function uploadedFiles(user, email) {
  const { uploads } = storageOf(user)
  const files = []
  for (const mime of mimeElements(email)) {
    const uploadId = attr(mime, 'uploadID')
    if (uploadId === null) continue
    const upload = uploads.get(uploadId)
    if (!upload) throw new SimError(`Upload ${uploadId} not found`, 517)
    files.push({ uploadId, name: upload.name, type: upload.type, base64: upload.bytes.toString('base64') })
  }
  return files
}

function sentMailbox(state, user, path) {
  const resolved = resolveMailbox(state, user, path)
  if (resolved && holdsRight(resolved, user, 'i')) return resolved.mailbox
  if (resolved || path.startsWith('~')) throw new SimError(`Mailbox ${path} does not exist`, 541)
  const mailbox = createMailbox(path)
  user.mailboxes.set(path, mailbox)
  return mailbox
}

/** The message inside an encrypted EMail, checked; the EMail itself otherwise. */
function innerMessage(email) {
  if (attr(email, 'encrypt') !== 'yes') return email
  if (!attr(email, 'addressBook')) throw new SimError('Parameter addressBook is missing', 512)
  if (email.children.some((child) => child.name === 'MIME')) throw new SimError('An encrypted message carries its parts inside', 512)
  const inner = email.children.find((child) => child.name === 'EMail')
  if (!inner) throw new SimError('Parameter EMail is missing', 512)
  return inner
}

registerRequest('messageSubmit', ({ state, session, user }, request) => {
  const outer = request.children.find((child) => child.name === 'EMail')
  if (!outer) throw new SimError('Parameter EMail is missing', 512)
  const email = innerMessage(outer)
  const signed = attr(email, 'sign') === 'yes' || attr(outer, 'sign') === 'yes'
  const encrypted = attr(outer, 'encrypt') === 'yes'
  if ((signed || encrypted) && !hasActiveKey(session)) throw new SimError('Cannot sign or encrypt: no active private key', 515)
  const to = outer.children.filter((child) => child.name === 'To').map((child) => child.text.trim())
  if (to.length === 0 || to.some((address) => !address)) throw new SimError('No recipients given', 512)
  const subject = textOf(email, 'Subject')
  const attachments = uploadedFiles(user, email)
  const targetMailbox = attr(request, 'targetMailbox')
  const sent = targetMailbox ? sentMailbox(state, user, targetMailbox) : null
  user.submitted.push({ to, subject, xml: serialize(outer), attachments, targetMailbox: targetMailbox ?? '', signed, encrypted })
  const mime = email.children.find((child) => child.name === 'MIME')
  const copy = { from: textOf(email, 'From') || user.userName, subject, mime: mime ? serialize(mime) : undefined }
  const inboxes = to.map((address) => state.users.get(address)?.mailboxes.get('INBOX'))
  announcingCounts(state, [...inboxes, sent], () => {
    to.forEach((address, at) => {
      if (inboxes[at]) addMessage(inboxes[at], { ...copy, to: [address] })
    })
    if (sent) addMessage(sent, { ...copy, to, flags: (attr(request, 'flags') ?? '').split(',').filter(Boolean) })
  })
})
