// The simulated groupware server: the protocol's HTTP paths, the control API
// for tests, and the built web application on the same origin.
import { createServer } from 'node:http'
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import './areas/index.mjs'
import { putContacts, removeContacts } from './contactsIndex.mjs'
import { handleControl } from './control.mjs'
import { configureDocumentEditor, createDocumentEditor, describeDocumentEditor } from './documentEditor.mjs'
import { handleDownload, putFile } from './files.mjs'
import { configureStorage, describeStorage, putSkinFile } from './fileStorage.mjs'
import { answerPreflight, readBodyBytes, send } from './http.mjs'
import { handleLogin, handleRecovery } from './login.mjs'
import { describeIm, seedIm } from './instantMessaging.mjs'
import { addMessage, createMailbox, describeMailbox, removeMessage, setMessageFlags } from './mailboxes.mjs'
import { handlePoll } from './poll.mjs'
import { handlePublicLink, isPublicLinkPath } from './publicLinks.mjs'
import { handleMessagePart } from './messageParts.mjs'
import { handleFormat } from './noteRendering.mjs'
import { handleSessionAdmin } from './sessionAdmin.mjs'
import {
  addUser,
  createState,
  describeSession,
  endSession,
  findSession,
  queueEvent,
  queueUserEvent,
  resetState,
} from './state.mjs'
import { entryHeaders } from './entryPage.mjs'
import { serveStatic } from './static.mjs'
import { handleSync } from './sync.mjs'
import { totpCode } from './totp.mjs'
import { handleUpload } from './uploads.mjs'
import { handleWopi } from './wopiHost.mjs'
import { handleCertificateExport } from './areas/smime.mjs'
import { retrievalsOf } from './areas/retrieveURL.mjs'
import { issueCertificate, writePfx } from './smimeKeys.mjs'

const here = dirname(fileURLToPath(import.meta.url))
export const DEFAULT_DIST_DIR = resolve(here, '../../../WebContent/dist')

export function createSimulator({ distDir = DEFAULT_DIST_DIR } = {}) {
  const state = createState()
  let server = null
  // The document editor and its bridge, on a port of their own (documentEditor.mjs).
  const documentEditor = createDocumentEditor(state, () => sim.url)

  const sim = {
    state,
    url: '',
    get log() {
      return state.log
    },
    clearLog() {
      state.log.length = 0
    },
    reset() {
      resetState(state)
    },
    addUser(spec) {
      if (!spec?.userName) throw new Error('userName is required')
      const user = addUser(state, spec)
      if (spec.im) seedIm(user, spec.im)
      return user
    },
    /** Queues an event for one session, or every session of a user; answers how many got it. */
    queueEvent({ session, user, xml, seq }) {
      if (session) {
        const found = findSession(state, session)
        if (!found) return 0
        queueEvent(found, xml, seq)
        return 1
      }
      return queueUserEvent(state, user, xml, seq)
    },
    configure({ pollMaxWaitMs, programs, urls, pollFaults, syncFaults, requestFaults, mailIndex, search, filesIndex, mailboxSync, accessRights, directory, smimeAuthority } = {}) {
      if (pollMaxWaitMs !== undefined) state.config.pollMaxWaitMs = pollMaxWaitMs
      if (programs) state.config.programs = new Set(programs)
      if (urls) state.config.urls = new Map(Object.entries(urls))
      if (pollFaults) state.config.pollFaults.push(...pollFaults)
      if (syncFaults) state.config.syncFaults.push(...syncFaults)
      if (requestFaults) state.config.requestFaults.push(...requestFaults.map((fault) => ({ ...fault })))
      if (mailIndex) state.config.mailIndex = { ...mailIndex }
      if (search) state.config.search = { ...search }
      if (filesIndex) state.config.filesIndex = { ...filesIndex }
      if (mailboxSync) state.config.mailboxSync = { ...mailboxSync }
      if (accessRights) state.config.accessRights = { ...accessRights }
      if (directory) state.config.directory = directory.map((entry) => ({ ...entry }))
      if (smimeAuthority !== undefined) state.config.smimeAuthority = Boolean(smimeAuthority)
    },
    /** A PFX file (Base64) with a new certificate and key for the address, opened by the password. */
    smimePfx(address, password) {
      return writePfx(issueCertificate(address, address), password).toString('base64')
    },
    /** Whether the user's S/MIME key is unlocked in any of the user's sessions, and its storage password. */
    smimeState(userName) {
      const user = state.users.get(userName)
      const sessions = [...state.sessions.values()].filter((session) => session.user === user && !session.ended)
      return { certificate: Boolean(user?.smime), unlocked: sessions.some((session) => session.smimeUnlocked), storagePassword: user?.smime?.storagePassword ?? null }
    },
    endSession(urlID, status = 404) {
      const session = findSession(state, urlID)
      if (!session) return false
      endSession(session, status)
      return true
    },
    sessions() {
      return [...state.sessions.values()].map(describeSession)
    },
    session(urlID) {
      const session = findSession(state, urlID)
      return session ? describeSession(session) : null
    },
    /** Puts messages into a user's mailbox, creating it when missing; answers their UIDs. */
    addMessages(userName, path, messages = [], { uidValidity } = {}) {
      const user = state.users.get(userName)
      if (!user) throw new Error(`no user ${userName}`)
      if (!user.mailboxes.has(path)) user.mailboxes.set(path, createMailbox(path, { uidValidity }))
      const mailbox = user.mailboxes.get(path)
      if (uidValidity !== undefined) mailbox.uidValidity = uidValidity
      return messages.map((spec) => addMessage(mailbox, spec).uid)
    },
    /** Replaces a message's flags, as another client of the mailbox would; answers whether it exists. */
    setFlags(userName, path, uid, flags) {
      const mailbox = state.users.get(userName)?.mailboxes.get(path)
      const message = mailbox?.messages.get(Number(uid))
      if (!message) return false
      setMessageFlags(mailbox, message, [...flags])
      return true
    },
    /** Removes messages from a mailbox, as another client of the mailbox would. */
    expunge(userName, path, uids) {
      const mailbox = state.users.get(userName)?.mailboxes.get(path)
      for (const uid of mailbox ? uids : []) removeMessage(mailbox, Number(uid))
    },
    /** A mailbox's state as {path, uidValidity, messages: [{uid, subject, flags}]}, or null. */
    mailbox(userName, path) {
      const mailbox = state.users.get(userName)?.mailboxes.get(path)
      return mailbox ? describeMailbox(mailbox) : null
    },
    /** Puts a file into a user's storage ("private/index/mail.db"), for downloads. */
    putFile(userName, path, bytes) {
      const user = state.users.get(userName)
      if (!user) throw new Error(`no user ${userName}`)
      putFile(user, path, bytes)
    },
    /** Adds or changes rows of the user's contacts index in a mailbox; answers their UIDs. */
    putContacts(userName, path, rows) {
      return putContacts(userOf(state, userName), path, rows)
    },
    removeContacts(userName, path, uids) {
      removeContacts(userOf(state, userName), path, uids)
    },
    /** Sets up a user's file storage (folders, quota, access lists, public-link keys, uploads; see fileStorage.mjs). */
    configureStorage(userName, spec) {
      const user = state.users.get(userName)
      if (!user) throw new Error(`no user ${userName}`)
      configureStorage(user, spec)
    },
    /** A user's file storage as {dirs, files: {path: text}, attributes}. */
    storage(userName) {
      const user = state.users.get(userName)
      return user ? describeStorage(user) : null
    },
    /** Puts a skin file (a document template) where skinFileRead finds it. */
    putSkinFile(skin, name, bytes) {
      putSkinFile(state, skin, name, bytes)
    },
    /** The redirects a user asked for: [{mailbox, uid, to}]. */
    redirects(userName) {
      return state.users.get(userName)?.redirects ?? []
    },
    /** A mailbox's access-control list as {pattern: rights}, or null when there is no such mailbox. */
    mailboxAcl(userName, path) {
      const mailbox = state.users.get(userName)?.mailboxes.get(path)
      return mailbox ? Object.fromEntries(mailbox.acl) : null
    },
    /** Sets (or with empty rights removes) one access-control entry; false when there is no such mailbox. */
    setMailboxAcl(userName, path, pattern, rights) {
      const mailbox = state.users.get(userName)?.mailboxes.get(path)
      if (!mailbox) return false
      if (rights) mailbox.acl.set(pattern, rights)
      else mailbox.acl.delete(pattern)
      return true
    },
    /** The paths a user subscribed to: {mailboxes, files}. */
    subscriptions(userName) {
      const user = state.users.get(userName)
      return { mailboxes: [...(user?.mailboxSubscriptions ?? [])], files: [...(user?.fileSubscriptions ?? [])] }
    },
    /** The HTTP requests the server made for a user: [{url, timeout, method, contentType, body, headers}]. */
    retrievals(userName) {
      const user = state.users.get(userName)
      return user ? retrievalsOf(user) : []
    },
    /** The messages a user submitted: [{to, subject, xml, attachments: [{uploadId, name, type, base64}], targetMailbox}]. */
    submitted(userName) {
      return state.users.get(userName)?.submitted ?? []
    },
    /** A user's messaging state: {roster, pending, presence, status, sent}, or null. */
    im(userName) {
      const user = state.users.get(userName)
      return user ? describeIm(user) : null
    },
    /** Whether the account's password is now this one. */
    hasPassword(userName, password) {
      return state.users.get(userName)?.password === password
    },
    /** The document editor's (and bridge's) address, empty before start. */
    get editorUrl() {
      return documentEditor.url
    },
    /** {confirmSaves}: whether the stand-in editor answers saves. */
    configureDocumentEditor(spec) {
      configureDocumentEditor(state, spec)
    },
    documentEditor() {
      return { url: documentEditor.url, ...describeDocumentEditor(state) }
    },
    totp(secret, timeMs) {
      return totpCode(secret, timeMs)
    },
    async start(port = 0, host = '127.0.0.1') {
      server = createServer((req, res) => {
        route(sim, req, res, distDir).catch((error) => {
          if (!res.headersSent) send(req, res, 500, `simulator fault: ${error.message}`, 'text/plain')
          else res.destroy()
        })
      })
      // Idle connections stay open until the client closes them. A server that closes them
      // itself races a client reusing one at that moment, and on a busy machine that race
      // fails a request now and then ("fetch failed").
      server.keepAliveTimeout = 0
      await new Promise((done, fail) => {
        server.once('error', fail)
        server.listen(port, host, done)
      })
      sim.url = `http://${host}:${server.address().port}`
      state.bridgeOrigin = await documentEditor.start(host)
      return sim.url
    },
    async stop() {
      if (!server) return
      await documentEditor.stop()
      for (const session of state.sessions.values()) endSession(session)
      server.closeAllConnections()
      await new Promise((done) => server.close(done))
      server = null
    },
  }
  return sim
}

function userOf(state, userName) {
  const user = state.users.get(userName)
  if (!user) throw new Error(`no user ${userName}`)
  return user
}

async function route(sim, req, res, distDir) {
  const url = new URL(req.url, 'http://sim')
  const { pathname, searchParams } = url
  const wopi = /^\/Session\/([^/]+)\/wopi\.tvlq$/.exec(pathname)
  if (wopi) return handleWopi(sim.state, req, res, wopi[1], searchParams, sim.editorUrl)
  if (req.method === 'OPTIONS') return answerPreflight(req, res)
  if (pathname.startsWith('/__sim/')) return handleControl(sim, req, res, pathname, searchParams)

  const bytes = req.method === 'POST' ? await readBodyBytes(req) : Buffer.alloc(0)
  const body = bytes.toString('utf8')
  sim.state.log.push({
    method: req.method,
    path: pathname,
    query: url.search.slice(1),
    body,
    contentType: req.headers['content-type'] ?? '',
    origin: req.headers.origin ?? '',
  })

  if (req.method === 'GET' && pathname === '/TARNELLogin/') return handleLogin(sim.state, req, res, searchParams)
  if (req.method === 'POST' && pathname === '/tarnelLogin/') return handleRecovery(sim.state, req, res, body)
  if (req.method === 'POST' && pathname === '/sessionadmin.tvlq') return handleSessionAdmin(sim.state, req, res, body)
  const session = /^\/Session\/([^/]+)\/(.*)$/.exec(pathname)
  if (session) {
    const [, urlID, rest] = session
    if (req.method === 'POST' && rest === 'sync') return handleSync(sim.state, req, res, urlID, body)
    if (req.method === 'GET' && rest === '') return handlePoll(sim.state, req, res, urlID, searchParams)
    if (req.method === 'POST' && rest.startsWith('UPLOAD/')) return handleUpload(sim.state, req, res, urlID, rest.slice(7), bytes)
    if (req.method === 'GET' && rest.startsWith('DOWNLOAD/')) return handleDownload(sim.state, req, res, urlID, rest.slice(9))
    if (req.method === 'GET' && rest.startsWith('MIME/')) return handleMessagePart(sim.state, req, res, urlID, rest.slice(5))
    if (req.method === 'GET' && rest.startsWith('FORMAT/')) return handleFormat(sim.state, req, res, urlID, rest.slice(7))
    if (req.method === 'POST' && rest === 'CertAndKey.pfx') return handleCertificateExport(sim.state, req, res, urlID, body)
    return send(req, res, 404, 'Not found', 'text/plain')
  }
  if (req.method === 'GET' && isPublicLinkPath(pathname)) return handlePublicLink(sim.state, req, res, pathname)
  if (req.method === 'GET' || req.method === 'HEAD') return serveStatic(distDir, req, res, pathname, entryHeaders(sim.editorUrl))
  return send(req, res, 405, 'Method not allowed', 'text/plain')
}
