// messageAppend: stores the message its `EMail` element describes in an open folder
// (the composer's drafts). `flags` are the stored message's flags; `replacesUID`
// removes that message of the same mailbox once the new one is stored; `report`
// "uid" answers the new message's UID as messageAdded. The stored copy numbers its
// MIME parts as the server does when it reads a message back, and keeps the bytes of
// the uploads it refers to (its pictures and files).
import { addMessage, removeMessage } from '../mailboxes.mjs'
import { announcingCounts } from '../mailboxNotices.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el, serialize, withAttr } from '../xml.mjs'
import { openFolderOf } from './folders.mjs'
import { nowText } from './calendarEvents.mjs'
import { withUploadedParts } from '../uploadedParts.mjs'

const textOf = (email, name) => email.children.find((child) => child.name === name)?.text.trim() ?? ''
const addresses = (email, name) => email.children.filter((child) => child.name === name).map((child) => child.text.trim())

/** The MIME tree with part ids: a single part is "1", the parts of a multipart "1", "2", theirs "2.1" and so on. */
function numbered(mime, prefix = '') {
  if (attr(mime, 'type') !== 'multipart') return withAttr(mime, 'partID', prefix || '1')
  let n = 0
  const children = mime.children.map((child) => (child.name === 'MIME' ? numbered(child, prefix ? `${prefix}.${++n}` : String(++n)) : child))
  return { ...mime, children }
}

registerRequest('messageAppend', (ctx, request) => {
  const { handle, mailbox } = openFolderOf(ctx, request)
  const email = request.children.find((child) => child.name === 'EMail')
  if (!email) throw new SimError('Parameter EMail is missing', 512)
  const replaces = attr(request, 'replacesUID')
  if (replaces !== null && !/^\d+$/.test(replaces)) throw new SimError(`Invalid UID ${replaces}`, 512)
  const mime = email.children.find((child) => child.name === 'MIME')
  const stored = mime ? withUploadedParts(ctx.user, numbered(mime)) : null
  const message = announcingCounts(ctx.state, [mailbox], () => {
    const added = addMessage(mailbox, {
      from: textOf(email, 'From') || ctx.user.userName,
      to: addresses(email, 'To'),
      cc: addresses(email, 'Cc'),
      bcc: addresses(email, 'Bcc'),
      subject: textOf(email, 'Subject'),
      // The server stamps a stored message with the time it arrived.
      date: nowText(),
      flags: (attr(request, 'flags') ?? '').split(',').map((flag) => flag.trim()).filter(Boolean),
      contentType: mime ? `${attr(mime, 'type')}/${attr(mime, 'subtype')}` : 'text/plain',
      mime: stored ? serialize(stored.mime) : undefined,
      partContents: stored?.partContents,
    })
    if (replaces !== null && Number(replaces) !== added.uid) removeMessage(mailbox, Number(replaces))
    return added
  })
  if (attr(request, 'report') === 'uid') return [el('messageAdded', { folder: handle, UID: message.uid })]
})
