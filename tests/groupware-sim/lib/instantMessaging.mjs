// What the simulated server keeps for instant messaging: each account's roster
// (buddies with their subscription state and groups), the subscription
// requests waiting for the account's answer, its presence, and how events
// reach the sessions that asked for them with signalBind.
import { queueEvent } from './state.mjs'
import { el } from './xml.mjs'

/** The account's messaging state, made on first use. */
export function imOf(user) {
  user.im ??= {
    // Buddy address → {jid, name, subscription, ask, groups}.
    roster: new Map(),
    // Addresses that asked to subscribe to this account's presence.
    pending: new Set(),
    presence: 'offline',
    status: '',
    // Every message the account sent: {to, type, xml}.
    sent: [],
  }
  return user.im
}

export function localPart(address) {
  const at = address.indexOf('@')
  return at > 0 ? address.slice(0, at) : address
}

/** Queues an event for every session of the account that bound the given signal ("readIM" or "presence"). */
export function signalUser(state, userName, signal, element) {
  let count = 0
  for (const session of state.sessions.values()) {
    if (session.user.userName !== userName || session.ended || !session.imSignals?.has(signal)) continue
    queueEvent(session, element)
    count++
  }
  return count
}

export function rosterItemElement(entry, subscription = entry.subscription) {
  return el(
    'rosterItem',
    { peer: entry.jid, name: entry.name || undefined, subscription, ask: entry.ask || undefined },
    entry.groups.map((group) => el('group', {}, group)),
  )
}

/** The account's presence as its buddies receive it. */
export function presenceElement(userName, im) {
  if (im.presence === 'offline') return el('presence', { peer: userName, type: 'unavailable' })
  return el('presence', { peer: userName }, [el('presence', {}, im.presence), el('status', {}, im.status)])
}

/** Whether `watcher` sees the presence of `owner`: its roster entry for the owner is subscribed to it. */
export function sees(state, watcher, owner) {
  const entry = state.users.get(watcher) && imOf(state.users.get(watcher)).roster.get(owner)
  return entry?.subscription === 'both' || entry?.subscription === 'to'
}

/** Tells every account that sees this one its current presence. */
export function announcePresence(state, user) {
  const im = imOf(user)
  for (const other of state.users.values()) {
    if (other !== user && sees(state, other.userName, user.userName)) {
      signalUser(state, other.userName, 'presence', presenceElement(user.userName, im))
    }
  }
}

/** Sets a roster entry's fields and tells the owner's sessions. */
export function updateRosterEntry(state, owner, jid, changes) {
  const roster = imOf(owner).roster
  const entry = roster.get(jid) ?? { jid, name: '', subscription: 'none', ask: '', groups: [] }
  Object.assign(entry, changes)
  roster.set(jid, entry)
  signalUser(state, owner.userName, 'presence', rosterItemElement(entry))
  return entry
}

export function removeRosterEntry(state, owner, jid) {
  const entry = imOf(owner).roster.get(jid)
  if (!entry) return
  imOf(owner).roster.delete(jid)
  signalUser(state, owner.userName, 'presence', rosterItemElement(entry, 'remove'))
}

/**
 * The presence of each named account for the session administration call:
 * {account: {presence: [value, status]}} or {account: {error}} for an unknown one.
 */
export function accountPresence(state, names) {
  const out = {}
  for (const name of names) {
    const user = state.users.get(String(name))
    if (!user) out[name] = { error: 'unknown account' }
    else out[name] = { presence: [imOf(user).presence, imOf(user).status] }
  }
  return out
}

export function describeIm(user) {
  const im = imOf(user)
  return {
    roster: [...im.roster.values()].map((entry) => ({ ...entry, groups: [...entry.groups] })),
    pending: [...im.pending],
    presence: im.presence,
    status: im.status,
    sent: im.sent,
  }
}

/**
 * Sets up an account's messaging state from a test's `im` spec:
 * {roster: [{jid, name?, subscription?, ask?, groups?}], pending: [address], presence?, status?}.
 */
export function seedIm(user, spec) {
  const im = imOf(user)
  for (const entry of spec.roster ?? []) {
    im.roster.set(entry.jid, { name: '', subscription: 'both', ask: '', groups: [], ...entry })
  }
  for (const from of spec.pending ?? []) im.pending.add(from)
  if (spec.presence) im.presence = spec.presence
  if (spec.status) im.status = spec.status
}
