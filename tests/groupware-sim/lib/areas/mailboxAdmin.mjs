// The account's mailboxes as a whole: listing them (and other accounts' shared
// ones) by a name pattern and a class, creating, renaming, removing and
// emptying them. Names are taken literally everywhere except in a listing's
// filter, where "*" stands for any text and "%" for any text within one level
// of the hierarchy.
import { filterMatcher, sharedMailboxes } from '../mailboxAccess.mjs'
import { createMailbox, removeMessage } from '../mailboxes.mjs'
import { registerRequest } from '../sync.mjs'
import { taskItemsOf } from '../taskItems.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

function requiredAttr(request, name) {
  const value = attr(request, name)
  if (!value) throw new SimError(`Parameter ${name} is missing`, 512)
  return value
}

function existingMailbox(user, path) {
  const mailbox = user.mailboxes.get(path)
  if (!mailbox) throw new SimError(`Mailbox ${path} does not exist`, 541)
  return mailbox
}

// The hierarchy is separated by "/": an empty level, "." or ".." names no mailbox.
function newMailboxPath(request, name) {
  const path = requiredAttr(request, name)
  if (path.split('/').some((level) => level === '' || level === '.' || level === '..')) {
    throw new SimError(`Invalid mailbox name ${path}`, 512)
  }
  return path
}

/** The paths below a mailbox (its children and their children). */
function descendants(user, path) {
  return [...user.mailboxes.keys()].filter((other) => other.startsWith(path + '/'))
}

function unseenCount(mailbox) {
  return [...mailbox.messages.values()].filter((message) => !message.flags.includes('Seen')).length
}

// Other accounts' mailboxes answer only a filter that begins with "~"; such a
// filter without wildcards names one mailbox, and naming one the account
// cannot see fails, as a stale subscription does.
registerRequest('mailboxList', ({ state, user }, request) => {
  const filter = attr(request, 'filter') ?? '*'
  const pattern = filterMatcher(filter)
  const wantedClass = attr(request, 'mailboxClass')
  const foreign = filter.startsWith('~')
  const candidates = foreign ? sharedMailboxes(state, user) : [...user.mailboxes.values()].map((mailbox) => ({ path: mailbox.path, mailbox }))
  const found = candidates.filter(({ path }) => pattern.test(path))
  if (foreign && found.length === 0 && !/[*%]/.test(filter)) throw new SimError(`Mailbox ${filter} does not exist`, 541)
  return found
    .filter(({ mailbox }) => wantedClass === null || mailbox.mailboxClass === wantedClass)
    .map(({ path, mailbox }) =>
      el('mailbox', {
        mailbox: path,
        Class: mailbox.mailboxClass || undefined,
        // A task list counts its tasks (taskItems.mjs).
        Messages: mailbox.mailboxClass === 'IPF.Task' ? taskItemsOf(mailbox).size : mailbox.messages.size,
        Unseen: unseenCount(mailbox),
      }),
    )
})

registerRequest('mailboxCreate', ({ user }, request) => {
  const path = newMailboxPath(request, 'mailbox')
  if (user.mailboxes.has(path)) throw new SimError(`Mailbox ${path} already exists`, 543)
  user.mailboxes.set(path, createMailbox(path, { mailboxClass: attr(request, 'mailboxClass') ?? '' }))
})

registerRequest('mailboxRemove', ({ user }, request) => {
  const path = requiredAttr(request, 'mailbox')
  existingMailbox(user, path)
  if (path === 'INBOX') throw new SimError('Mailbox INBOX cannot be removed', 544)
  const children = descendants(user, path)
  if (children.length && attr(request, 'withChildren') !== 'yes') throw new SimError(`Mailbox ${path} cannot be removed: sub-mailboxes exist`, 544)
  for (const gone of [path, ...children]) user.mailboxes.delete(gone)
})

registerRequest('mailboxRename', ({ user }, request) => {
  const path = requiredAttr(request, 'mailbox')
  const newPath = newMailboxPath(request, 'newMailbox')
  existingMailbox(user, path)
  if (path === 'INBOX') throw new SimError('Mailbox INBOX cannot be renamed', 544)
  if (user.mailboxes.has(newPath)) throw new SimError(`Mailbox ${newPath} already exists`, 543)
  if (newPath.startsWith(path + '/')) throw new SimError(`Mailbox ${path} cannot be moved into itself`, 544)
  for (const old of [path, ...descendants(user, path)]) {
    const mailbox = user.mailboxes.get(old)
    user.mailboxes.delete(old)
    mailbox.path = newPath + old.slice(path.length)
    user.mailboxes.set(mailbox.path, mailbox)
  }
})

registerRequest('emptyMailbox', ({ user }, request) => {
  const mailbox = existingMailbox(user, requiredAttr(request, 'mailbox'))
  // One by one, so that the delta request reports each removal.
  for (const uid of [...mailbox.messages.keys()]) removeMessage(mailbox, uid)
})
