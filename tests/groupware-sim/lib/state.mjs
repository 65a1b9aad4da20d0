// What the simulated server remembers: accounts, sessions with their queued
// asynchronous events, the test's configuration and a log of every request.
import { randomBytes } from 'node:crypto'
import { createMailboxes } from './mailboxes.mjs'
import { issueCertificate } from './smimeKeys.mjs'
import { el, parseXml } from './xml.mjs'

export class SimError extends Error {
  constructor(errorText, errorNum = 500) {
    super(errorText)
    this.errorNum = errorNum
  }
}

function newId(bytes = 12) {
  return randomBytes(bytes).toString('hex')
}

/** Turns a test's preference value (text or an XML text) into a stored element. */
function prefElement(name, value) {
  if (typeof value === 'string' && value.trimStart().startsWith('<')) return parseXml(value)
  return el(name, {}, String(value ?? ''))
}

export function createState() {
  const state = {
    users: new Map(),
    sessions: new Map(),
    log: [],
    config: defaultConfig(),
    recoveries: [],
  }
  return state
}

function defaultConfig() {
  return {
    // Holds a long poll at most this long, whatever the client's maxWait; null keeps maxWait.
    pollMaxWaitMs: null,
    // Task programs installed on the server (names as given to taskStart).
    programs: new Set(),
    // Answers of retrieveURL by URL: {responseCode, responseText, body}.
    urls: new Map(),
    // Faults for the next long polls, consumed in order: {status} or {drop: true}.
    pollFaults: [],
    // Faults for the next sync posts, consumed in order: {status, body?} or {drop: true}.
    syncFaults: [],
    // How the search program answers fetchIndex (mailIndex.mjs): {silent?, addedFile?, dataAsText?}.
    mailIndex: {},
    // How the search program runs a search (mailSearch.mjs): {reference?, hold?}.
    search: {},
    // How the files index program answers fetchFilesIndex (filesIndex.mjs): {addedFile?}.
    filesIndex: {},
    // Refusals of single requests, each consumed by the next request of its name
    // that carries the given attribute values, after letting `skip` such requests
    // pass: {request, attrs?, skip?, errorText, errorNum?}.
    requestFaults: [],
    // How mailboxSync answers (areas/mailboxSync.mjs): {infoLast?, uidAttribute?, stuck?}.
    mailboxSync: {},
    // How the access-rights program answers (accessRights.mjs): {silent?: [command], errors?: {command: text}}.
    accessRights: {},
    // Entries of the domain directory besides the accounts: [{dn, cn, mail, displayName, ...}] (areas/addressBook.mjs).
    directory: [],
    // Whether the server issues S/MIME certificates itself (SMIMESet mode "new", areas/smime.mjs).
    smimeAuthority: true,
  }
}

export function resetState(state) {
  for (const session of state.sessions.values()) releaseWaiters(session)
  state.users.clear()
  state.sessions.clear()
  state.log.length = 0
  state.recoveries.length = 0
  state.config = defaultConfig()
}

/**
 * Adds or replaces an account. `x2auth` asks for a second factor at login;
 * `totpSecret` is the account's enrolled TOTP secret (none: enrolment needed).
 */
export function addUser(state, spec) {
  const user = {
    userName: spec.userName,
    password: spec.password ?? '',
    realName: spec.realName ?? '',
    disabled: Boolean(spec.disabled),
    changePassword: Boolean(spec.changePassword),
    x2auth: Boolean(spec.x2auth),
    x2authMethods: spec.x2authMethods ?? [{ key: 'totp', humanTag: 'TOTP', humanName: 'Authenticator app' }],
    totpSecret: spec.totpSecret ?? null,
    prefs: new Map(),
    // Preferences the administrator locked: a prefsStore naming one is refused (areas/prefs.mjs).
    lockedPrefs: new Set(spec.lockedPrefs ?? []),
    // Mailbox path → {path, uidValidity, nextUid, messages: Map UID → message} (mailboxes.mjs).
    mailboxes: createMailboxes(spec.mailboxes),
    // The user's file storage as far as tests put files into it: path → bytes (files.mjs).
    files: new Map(),
    // Every redirect the user asked for: {mailbox, uid, to}.
    redirects: [],
    // Subscribed paths of other accounts' mailboxes and file folders (sharing.mjs).
    mailboxSubscriptions: new Set(spec.mailboxSubscriptions ?? []),
    fileSubscriptions: new Set(spec.fileSubscriptions ?? []),
    // The account's own access-control list [{pattern, rights}] and its mail rules
    // [{name, type, priority, comment}] (account.mjs).
    accountAcl: [...(spec.accountAcl ?? [])],
    rules: [...(spec.rules ?? [])],
    // Addresses allowed to send as this user (accessRights.mjs).
    sendAsAllowed: [...(spec.sendAsAllowed ?? [])],
    // The server's dataset of recently used addresses (areas/addressBook.mjs).
    recentAddresses: [...(spec.recentAddresses ?? [])],
    // Messages the user submitted: {to, subject, xml, attachments, targetMailbox} (messageSubmit.mjs).
    submitted: [],
    // The S/MIME certificate and key the server keeps: {certPem, keyPem, storagePassword} or null
    // (areas/smime.mjs); a test's {storagePassword} gives the account an issued certificate.
    smime: spec.smime ? { ...issueCertificate(spec.userName, spec.realName || spec.userName), storagePassword: spec.smime.storagePassword } : null,
    status: {
      mailboxSize: 0,
      mailboxQuota: 0,
      messagesTotal: 0,
      messagesUnread: 0,
      encryptedMailboxesAllowed: false,
      ...(spec.status ?? {}),
    },
  }
  for (const [name, value] of Object.entries(spec.prefs ?? {})) user.prefs.set(name, prefElement(name, value))
  state.users.set(user.userName, user)
  return user
}

export function setPref(user, name, element) {
  user.prefs.set(name, element)
}

export function createSession(state, user) {
  const session = {
    urlID: newId(),
    cookie: newId(16),
    user,
    authenticated: !user.x2auth,
    options: {},
    pendingTotpSecret: null,
    pendingCode: null,
    // Whether the account's S/MIME key is unlocked in this session (areas/smime.mjs).
    smimeUnlocked: false,
    closedFolders: [],
    // Folder handle → {mailbox, sortField, sortOrder, fields} of every open mailbox.
    openFolders: new Map(),
    seq: 0,
    events: [],
    waiters: new Set(),
    ended: null,
    taskCounter: 0,
    // Task reference → {taskRef, programName, param, killed, hits, received} of every started task.
    tasks: new Map(),
  }
  state.sessions.set(session.urlID, session)
  return session
}

export function findSession(state, urlID) {
  return state.sessions.get(urlID) ?? null
}

/** Ends a session; later requests to it are answered with `status` (404 unless told). */
export function endSession(session, status = 404) {
  session.ended = status
  releaseWaiters(session)
}

/** Queues an asynchronous element for a session and wakes its waiting poll. */
export function queueEvent(session, element, seq) {
  session.seq = seq !== undefined ? Number(seq) : session.seq + 1
  session.events.push({ seq: session.seq, element: typeof element === 'string' ? parseXml(element) : element })
  releaseWaiters(session)
}

export function queueUserEvent(state, userName, element, seq) {
  let count = 0
  for (const session of state.sessions.values()) {
    if (session.user.userName === userName && !session.ended) {
      queueEvent(session, element, seq)
      count++
    }
  }
  return count
}

export function releaseWaiters(session) {
  for (const wake of [...session.waiters]) wake()
  session.waiters.clear()
}

export function describeSession(session) {
  return {
    urlID: session.urlID,
    userName: session.user.userName,
    authenticated: session.authenticated,
    options: session.options,
    closedFolders: session.closedFolders,
    openFolders: [...session.openFolders.keys()],
    seq: session.seq,
    pendingEvents: session.events.length,
    // The instant-messaging signals the session bound ("readIM", "presence"): events of others reach only those.
    imSignals: [...(session.imSignals ?? [])],
    ended: session.ended,
    pendingCode: session.pendingCode,
    tasks: [...session.tasks.values()].map(({ taskRef, programName, param, killed, received }) => ({ taskRef, programName, param, killed, received })),
  }
}
