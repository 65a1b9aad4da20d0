// Sharing: a mailbox's access-control list (read and changed by accounts
// holding the administer right "a"), and the subscriptions to other accounts'
// mailboxes and file folders. Rights are kept exactly as written; letters the
// server does not know are refused.
import { RIGHTS_LETTERS, filterMatcher, holdsRight, resolveMailbox, rightsOf } from '../mailboxAccess.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

function administeredMailbox({ state, user }, request) {
  const path = attr(request, 'mailbox')
  if (!path) throw new SimError('Parameter mailbox is missing', 512)
  const resolved = resolveMailbox(state, user, path)
  if (!resolved || !holdsRight(resolved, user, 'l')) throw new SimError(`Mailbox ${path} does not exist`, 541)
  if (!holdsRight(resolved, user, 'a')) throw new SimError(`No right to administer ${path}`, 513)
  return resolved.mailbox
}

registerRequest('mailboxACLList', (ctx, request) => {
  const mailbox = administeredMailbox(ctx, request)
  const entries = [...mailbox.acl].map(([pattern, rights]) => el('aclElem', { pattern }, rights))
  return [el('mailboxACL', { mailbox: attr(request, 'mailbox') }, entries)]
})

registerRequest('mailboxACLUpdate', (ctx, request) => {
  const mailbox = administeredMailbox(ctx, request)
  const changes = request.children.filter((child) => child.name === 'aclElem')
  for (const change of changes) {
    if (!attr(change, 'pattern')) throw new SimError('Parameter pattern is missing', 512)
    if ([...change.text].some((letter) => !RIGHTS_LETTERS.includes(letter))) {
      throw new SimError(`Invalid access rights: ${change.text}`, 512)
    }
  }
  for (const change of changes) {
    if (change.text === '') mailbox.acl.delete(attr(change, 'pattern'))
    else mailbox.acl.set(attr(change, 'pattern'), change.text)
  }
})

// Each subscription of another account's mailbox carries the rights the user holds on it.
registerRequest('mailboxSubList', ({ state, user }, request) => {
  const matches = filterMatcher(attr(request, 'filter') ?? '*')
  return [...user.mailboxSubscriptions]
    .filter((path) => matches.test(path))
    .map((path) => {
      const resolved = path.startsWith('~') ? resolveMailbox(state, user, path) : null
      return el('mailboxSubscription', { mailbox: path, rights: resolved ? rightsOf(resolved.mailbox, user.userName) : undefined })
    })
})

/** Adds or removes the subscription each content element names with `nameAttr` and `mode`. */
function updateSubscriptions(subscriptions, request, elementName, nameAttr) {
  for (const change of request.children.filter((child) => child.name === elementName)) {
    const path = attr(change, nameAttr)
    if (!path) throw new SimError(`Parameter ${nameAttr} is missing`, 512)
    const mode = attr(change, 'mode')
    if (mode === 'add') subscriptions.add(path)
    else if (mode === 'remove') subscriptions.delete(path)
    else throw new SimError(`Unknown subscription mode: ${mode ?? ''}`, 512)
  }
}

registerRequest('mailboxSubUpdate', ({ user }, request) => {
  updateSubscriptions(user.mailboxSubscriptions, request, 'mailboxSubscription', 'mailbox')
})

// A file folder is subscribed with a `fileSubscription` element (mode "add" or
// "remove"), or unsubscribed with the attributes fileName and subscription="no".
registerRequest('fileSubUpdate', ({ user }, request) => {
  const fileName = attr(request, 'fileName')
  if (fileName !== null) {
    if (attr(request, 'subscription') === 'no') user.fileSubscriptions.delete(fileName)
    else user.fileSubscriptions.add(fileName)
    return
  }
  updateSubscriptions(user.fileSubscriptions, request, 'fileSubscription', 'fileName')
})
