// Requests on the messages of an open folder: reading one, marking, moving,
// copying, removing and redirecting. UIDs travel as <UID> children; a UID the
// mailbox does not hold is passed over, as a store on the server would.
import { hasActiveKey } from './smime.mjs'
import { addMessage, messageElement, removeMessage, setMessageFlags } from '../mailboxes.mjs'
import { announcingCounts } from '../mailboxNotices.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr } from '../xml.mjs'
import { openFolderOf } from './folders.mjs'

function uidsOf(request) {
  const uids = request.children.filter((child) => child.name === 'UID').map((child) => Number(child.text.trim()))
  if (uids.length === 0) throw new SimError('Parameter UID is missing', 512)
  return uids
}

function heldMessages(mailbox, uids) {
  return uids.map((uid) => mailbox.messages.get(uid)).filter(Boolean)
}

function targetOf({ user }, request) {
  const path = attr(request, 'targetMailbox')
  if (!path) throw new SimError('Parameter targetMailbox is missing', 512)
  const target = user.mailboxes.get(path)
  if (!target) throw new SimError(`Mailbox ${path} does not exist`, 541)
  return target
}

// How many bytes of part contents a read may answer; 0 asks for the structure alone.
function sizeLimitOf(request) {
  const text = attr(request, 'totalSizeLimit')
  if (text === null) throw new SimError('Parameter totalSizeLimit is missing', 512)
  if (!/^[0-9]+$/.test(text)) throw new SimError(`Invalid totalSizeLimit ${text}`, 512)
  return Number(text)
}

registerRequest('folderRead', (ctx, request) => {
  const { handle, mailbox } = openFolderOf(ctx, request)
  const sizeLimit = sizeLimitOf(request)
  const uid = Number(attr(request, 'UID'))
  const message = mailbox.messages.get(uid)
  if (!message) throw new SimError(`Message ${attr(request, 'UID') ?? ''} not found`, 543)
  // An encrypted message is read decrypted only while the session holds the unlocked key.
  return [messageElement(handle, message, { withCertificate: attr(request, 'x509') === 'base64', decrypt: hasActiveKey(ctx.session), sizeLimit })]
})

// "Read"/"Unread" and "Flagged"/"Unflagged" are the server's names for the
// Seen and Flagged flags; any other name is a label, removed with mode="delete".
const FLAG_CHANGES = {
  Read: ['Seen', true],
  Unread: ['Seen', false],
  Flagged: ['Flagged', true],
  Unflagged: ['Flagged', false],
}

registerRequest('messageMark', (ctx, request) => {
  const { mailbox } = openFolderOf(ctx, request)
  const name = attr(request, 'flags')
  if (!name) throw new SimError('Parameter flags is missing', 512)
  const [flag, set] = FLAG_CHANGES[name] ?? [name, attr(request, 'mode') !== 'delete']
  announcingCounts(ctx.state, [mailbox], () => {
    for (const message of heldMessages(mailbox, uidsOf(request))) {
      const kept = message.flags.filter((existing) => existing !== flag)
      setMessageFlags(mailbox, message, set ? [...kept, flag] : kept)
    }
  })
})

function transfer(ctx, request, { keepSource }) {
  const { mailbox } = openFolderOf(ctx, request)
  const target = targetOf(ctx, request)
  announcingCounts(ctx.state, [mailbox, target], () => {
    for (const message of heldMessages(mailbox, uidsOf(request))) {
      const { uid, ...content } = message
      addMessage(target, { ...content, uid: undefined })
      if (!keepSource) removeMessage(mailbox, uid)
    }
  })
}

registerRequest('messageMove', (ctx, request) => transfer(ctx, request, { keepSource: false }))
registerRequest('messageCopy', (ctx, request) => transfer(ctx, request, { keepSource: true }))

registerRequest('messageRemove', (ctx, request) => {
  const { mailbox } = openFolderOf(ctx, request)
  const uids = uidsOf(request)
  announcingCounts(ctx.state, [mailbox], () => {
    for (const uid of uids) removeMessage(mailbox, uid)
  })
})

registerRequest('messageRedirect', (ctx, request) => {
  const { mailbox } = openFolderOf(ctx, request)
  const uid = Number(attr(request, 'UID'))
  if (!mailbox.messages.has(uid)) throw new SimError(`Message ${attr(request, 'UID') ?? ''} not found`, 543)
  const to = request.children.filter((child) => child.name === 'To').map((child) => child.text.trim())
  if (to.length === 0 || to.some((address) => !address)) throw new SimError('No recipients given', 512)
  ctx.user.redirects.push({ mailbox: mailbox.path, uid, to })
})
