// The server task program "accessrights": one command per start, answered by
// one "reportSearchResult" task event whose payload is
// {type: "accessRightsData", command, data}. It reports what the user shares
// and what is shared with the user, revokes a share, checks write access to a
// grantor's sent mailbox, keeps the send-as list and switches the rule that
// login needs the second factor. Commands named in `config.accessRights.silent`
// get no answer; `config.accessRights.errors` maps a command to an error text
// answered instead of its data.
import { rightsOf } from './mailboxAccess.mjs'
import { attributesOf, storageOf } from './fileStorage.mjs'
import { el } from './xml.mjs'

function ownerOf(path) {
  const slash = path.indexOf('/')
  return path.startsWith('~') && slash > 1 ? path.slice(1, slash) : undefined
}

function myShares(user) {
  const mailboxShares = [...user.mailboxes.values()]
    .filter((mailbox) => mailbox.acl.size > 0)
    .map((mailbox) => ({
      mailbox: mailbox.path,
      sharedWith: [...mailbox.acl].map(([identity, rights]) => ({ identity, rights })),
    }))
  const fileShares = [...storageOf(user).attributes]
    .filter(([, attributes]) => attributes.acl.length > 0)
    .map(([path, attributes]) => ({ path, sharedWith: attributes.acl.map(([identity, rights]) => ({ identity, rights })) }))
  const accountACL = user.accountAcl.map(({ pattern, rights }) => ({ identity: pattern, rights }))
  return { mailboxShares, fileShares, accountACL }
}

function sharedWithMe(user) {
  const entry = (path) => ({ path, owner: ownerOf(path) })
  return {
    mailSubscriptions: [...user.mailboxSubscriptions].map(entry),
    fileSubscriptions: [...user.fileSubscriptions].map(entry),
  }
}

function revokeAccess(user, { type, target, identity }) {
  if (type === 'mailbox') {
    const mailbox = user.mailboxes.get(target)
    if (!mailbox?.acl.delete(identity)) return { error: `No share of ${target} with ${identity}` }
    return {}
  }
  if (type === 'file') {
    const attributes = storageOf(user).attributes.get(target)
    const kept = attributes?.acl.filter(([entry]) => entry !== identity)
    if (!attributes || kept.length === attributes.acl.length) return { error: `No share of ${target} with ${identity}` }
    attributesOf(user, target).acl = kept
    return {}
  }
  return { error: `Unknown share type ${type}` }
}

// Sending as a grantor files the copy in the grantor's sent mailbox, which needs the insert right there.
function checkSentBoxAccess(state, user, { grantor, sentBox }) {
  const mailbox = state.users.get(grantor)?.mailboxes.get(sentBox ?? '')
  return { hasAccess: Boolean(mailbox) && rightsOf(mailbox, user.userName).includes('i') }
}

function answer(state, user, param) {
  const error = state.config.accessRights.errors?.[param.command]
  if (error) return { error }
  switch (param.command) {
    case 'getMyShares':
      return myShares(user)
    case 'getSharedWithMe':
      return sharedWithMe(user)
    case 'revokeAccess':
      return revokeAccess(user, param)
    case 'checkSentBoxAccess':
      return checkSentBoxAccess(state, user, param)
    case 'getSendAsConfig':
      return { allowed: [...user.sendAsAllowed] }
    case 'updateSendAs':
      user.sendAsAllowed = String(param.allowed ?? '').split(',').filter(Boolean)
      return {}
    case 'getX2AuthStatus':
      return { enforced: user.x2auth }
    case 'setX2Auth':
      if (param.enabled !== 'YES' && param.enabled !== 'NO') return { success: false }
      user.x2auth = param.enabled === 'YES'
      return { success: true }
    default:
      return { error: `Unknown command ${param.command}` }
  }
}

/** The program's answer event for a start, or null when the command is kept silent. */
export function accessRightsEvent(state, session, taskRef, param) {
  if (state.config.accessRights.silent?.includes(param.command)) return null
  // The program acts for the session it is given, which must be the caller's own.
  const data = param.sessionid === session.urlID ? answer(state, session.user, param) : { error: 'Invalid session' }
  const payload = { type: 'accessRightsData', command: param.command, data }
  return el('taskEvent', { taskRef, eventName: 'reportSearchResult' }, JSON.stringify(payload))
}
