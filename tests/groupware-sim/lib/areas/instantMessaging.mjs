// Instant messaging: signalBind (which events a session wants), presenceSet,
// rosterList, rosterSet (add, accept, reject, remove, regroup) and sendIM.
// A relayed message names its sender by the session's own account, whatever
// the request carries, so one user cannot speak as another.
import {
  announcePresence,
  imOf,
  localPart,
  presenceElement,
  removeRosterEntry,
  rosterItemElement,
  sees,
  signalUser,
  updateRosterEntry,
} from '../instantMessaging.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError, queueEvent } from '../state.mjs'
import { attr, el, serialize } from '../xml.mjs'

function childText(request, name) {
  const child = request.children.find((element) => element.name === name)
  return child ? child.text.trim() : null
}

function peerOf(request, user) {
  const peer = (attr(request, 'peer') ?? '').trim()
  if (!peer) throw new SimError('Parameter peer is missing', 512)
  if (peer === user.userName) throw new SimError('Cannot use own address as peer', 512)
  return peer
}

registerRequest('signalBind', ({ state, session, user }, request) => {
  session.imSignals = new Set(['readIM', 'presence'].filter((name) => attr(request, name) === 'yes'))
  if (!session.imSignals.has('presence')) return
  // A newly bound session learns who is there without waiting for changes.
  for (const entry of imOf(user).roster.values()) {
    const buddy = state.users.get(entry.jid)
    if (buddy && sees(state, user.userName, entry.jid) && imOf(buddy).presence !== 'offline') {
      queueEvent(session, presenceElement(entry.jid, imOf(buddy)))
    }
  }
})

registerRequest('presenceSet', ({ state, user }, request) => {
  const im = imOf(user)
  if (attr(request, 'type') === 'unavailable') {
    im.presence = 'offline'
    im.status = ''
  } else {
    im.presence = childText(request, 'presence') || 'online'
    im.status = childText(request, 'status') ?? ''
  }
  announcePresence(state, user)
})

registerRequest('rosterList', ({ state, user }) => {
  const im = imOf(user)
  const items = [...im.roster.values()].map((entry) => {
    const item = rosterItemElement(entry)
    const buddy = state.users.get(entry.jid)
    if (buddy && sees(state, user.userName, entry.jid)) {
      item.attrs.push(['presence', imOf(buddy).presence], ['status', imOf(buddy).status])
    }
    return item
  })
  const requests = [...im.pending].map((from) => el('presence', { type: 'subscribe', from }))
  return [...items, ...requests]
})

function groupsOf(request) {
  return request.children.filter((element) => element.name === 'group').map((element) => element.text.trim())
}

/** Asks for the peer's presence, or accepts the peer's own request when one waits. */
function subscribe(state, user, peer, request) {
  const im = imOf(user)
  const other = state.users.get(peer)
  const groups = groupsOf(request)
  const details = { ...(attr(request, 'name') ? { name: attr(request, 'name') } : {}), ...(groups.length ? { groups } : {}) }
  if (im.pending.has(peer)) {
    im.pending.delete(peer)
    updateRosterEntry(state, user, peer, { ...details, subscription: 'both', ask: '' })
    if (other) {
      updateRosterEntry(state, other, user.userName, { subscription: 'both', ask: '' })
      signalUser(state, other.userName, 'presence', presenceElement(user.userName, im))
      signalUser(state, user.userName, 'presence', presenceElement(peer, imOf(other)))
    }
    return
  }
  const known = im.roster.get(peer)
  updateRosterEntry(state, user, peer, { name: localPart(peer), ...details, ask: known?.subscription === 'both' ? '' : 'subscribe' })
  if (other && known?.subscription !== 'both' && !imOf(other).pending.has(user.userName)) {
    imOf(other).pending.add(user.userName)
    signalUser(state, other.userName, 'presence', el('presence', { type: 'subscribe', from: user.userName }))
  }
}

registerRequest('rosterSet', ({ state, user }, request) => {
  const peer = peerOf(request, user)
  const subscription = attr(request, 'subscription')
  const other = state.users.get(peer)
  switch (subscription) {
    case 'subBoth':
      return subscribe(state, user, peer, request)
    case 'unsubscribed':
      imOf(user).pending.delete(peer)
      if (other && imOf(other).roster.get(user.userName)?.ask) {
        updateRosterEntry(state, other, user.userName, { ask: '' })
        signalUser(state, other.userName, 'presence', el('presence', { type: 'unsubscribed', from: user.userName }))
      }
      return
    case 'remove':
      removeRosterEntry(state, user, peer)
      if (other && imOf(other).roster.has(user.userName)) {
        updateRosterEntry(state, other, user.userName, { subscription: 'none', ask: '' })
      }
      return
    case 'update':
    case null:
      if (!imOf(user).roster.has(peer)) throw new SimError('Peer is not in the roster', 513)
      updateRosterEntry(state, user, peer, { groups: groupsOf(request) })
      return
    default:
      throw new SimError(`Unknown subscription: ${subscription}`, 512)
  }
})

registerRequest('sendIM', ({ state, user }, request) => {
  const peer = peerOf(request, user)
  if (!state.users.has(peer)) throw new SimError(`Unknown account: ${peer}`, 513)
  const type = attr(request, 'type') ?? undefined
  const message = el('readIM', { peer: user.userName, type }, request.children)
  if (!request.children.length) message.text = request.text
  imOf(user).sent.push({ to: peer, type: type ?? '', xml: request.children.map(serialize).join('') })
  signalUser(state, peer, 'readIM', message)
})
