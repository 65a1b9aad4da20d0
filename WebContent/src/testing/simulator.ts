// Runs the simulated groupware server inside the test process and points the
// page at its origin, so the client's requests are same-origin as in a browser.
import { afterAll, afterEach, beforeAll } from 'vitest'
import { createSimulator } from '../../../tests/groupware-sim/lib/simulator.mjs'

export interface SimLogEntry {
  method: string
  path: string
  query: string
  body: string
  contentType: string
}

export interface SimSession {
  urlID: string
  userName: string
  authenticated: boolean
  options: Record<string, string>
  closedFolders: string[]
  openFolders: string[]
  seq: number
  pendingEvents: number
  /** The instant-messaging signals the session bound ("readIM", "presence"). */
  imSignals: string[]
  ended: number | null
  pendingCode: string | null
  /** Every task started in the session, with its JSON parameter and the events sent to it. */
  tasks: SimTask[]
}

export interface SimTask {
  taskRef: string
  programName: string
  param: Record<string, unknown>
  killed: boolean
  received: { eventName: string; keys: Record<string, string> }[]
}

export interface Simulator {
  url: string
  log: SimLogEntry[]
  start(): Promise<string>
  stop(): Promise<void>
  reset(): void
  clearLog(): void
  addUser(spec: Record<string, unknown>): unknown
  queueEvent(spec: { session?: string; user?: string; xml: string; seq?: number }): number
  configure(spec: Record<string, unknown>): void
  endSession(urlID: string, status?: number): boolean
  sessions(): SimSession[]
  session(urlID: string): SimSession | null
  totp(secret: string, timeMs?: number): string
  addMessages(userName: string, path: string, messages: SimMessage[], options?: { uidValidity?: number }): number[]
  /** Changes a message as another client of the mailbox would; false when there is no such message. */
  setFlags(userName: string, path: string, uid: number, flags: string[]): boolean
  expunge(userName: string, path: string, uids: number[]): void
  mailbox(userName: string, path: string): SimMailbox | null
  redirects(userName: string): { mailbox: string; uid: number; to: string[] }[]
  putFile(userName: string, path: string, bytes: Uint8Array | string): void
  /** Adds or changes rows of the user's contacts index (see tests/groupware-sim/lib/contactsIndex.mjs). */
  putContacts(userName: string, mailbox: string, rows: Record<string, unknown>[]): number[]
  removeContacts(userName: string, mailbox: string, uids: number[]): void
  mailboxAcl(userName: string, path: string): Record<string, string> | null
  subscriptions(userName: string): { mailboxes: string[]; files: string[] }
  submitted(userName: string): {
    to: string[]
    subject: string
    xml: string
    attachments: { uploadId: string; name: string; type: string; base64: string }[]
    targetMailbox: string
    signed: boolean
    encrypted: boolean
  }[]
  /** The HTTP requests the server made for a user through retrieveURL, in order. */
  retrievals(
    userName: string,
  ): { url: string; timeout: number | null; method: string; contentType: string | null; body: string | null; headers: Record<string, string> }[]
  /** A PFX file (Base64) with a new certificate and key for the address, opened by the password. */
  smimePfx(address: string, password: string): string
  smimeState(userName: string): { certificate: boolean; unlocked: boolean; storagePassword: string | null }
  hasPassword(userName: string, password: string): boolean
  /** A user's instant-messaging state (see tests/groupware-sim/lib/instantMessaging.mjs). */
  im(userName: string): SimIm | null
  configureStorage(userName: string, spec: SimStorageSetup): void
  storage(userName: string): SimStorage | null
  putSkinFile(skin: string, name: string, bytes: Uint8Array | string): void
  /** The document editor's and its bridge's origin (tests/groupware-sim/lib/documentEditor.mjs). */
  editorUrl: string
  configureDocumentEditor(spec: { confirmSaves?: boolean }): void
  documentEditor(): { url: string; confirmSaves: boolean; tokens: number; registrations: { username: string }[] }
}

export interface SimIm {
  roster: { jid: string; name: string; subscription: string; ask: string; groups: string[] }[]
  /** Addresses whose subscription requests wait for the user's answer. */
  pending: string[]
  presence: string
  status: string
  /** Every message the user sent, with the request's content as XML. */
  sent: { to: string; type: string; xml: string }[]
}

/** How a test sets up a user's file storage (see tests/groupware-sim/lib/fileStorage.mjs). */
export interface SimStorageSetup {
  dirs?: string[]
  quota?: string
  acl?: Record<string, [string, string][]>
  accessPwd?: Record<string, string>
  uploads?: Record<string, Uint8Array | string>
}

export interface SimStorage {
  dirs: string[]
  /** Stored files by path (relative, "Docs/a.txt") with their text. */
  files: Record<string, string>
  attributes: Record<string, { accessPwd: string | null; acl: { user: string; rights: string }[]; lock: { user: string } | null }>
}

/** A message as a test puts it into a mailbox (see tests/groupware-sim/lib/mailboxes.mjs). */
export interface SimMessage {
  uid?: number
  from?: string
  to?: string[]
  cc?: string[]
  bcc?: string[]
  subject?: string
  date?: string
  size?: number
  flags?: string[]
  color?: string
  contentType?: string
  mime?: string
  smime?: { subject?: string; commonName?: string; base64?: string }
  /** What the server's mail index holds of the message. */
  body?: string
  attachments?: { filename: string; content?: string }[]
  /** A part's bytes by part ID, served in place of its MIME element's text. */
  partContents?: Record<string, string>
  /** A contact's card as the protocol's XML (a "vCard" or "vCardGroup" element). */
  vcard?: string
}

export interface SimMailbox {
  path: string
  uidValidity: number
  /** "IPF.Appointment" and the like for groupware mailboxes, "" for mail. */
  mailboxClass: string
  messages: { uid: number; subject: string; flags: string[]; vcard?: string }[]
  /** A task list's tasks as the server keeps them (tests/groupware-sim/lib/taskItems.mjs). */
  tasks?: SimTaskItem[]
}

export interface SimTaskItem {
  id: string
  uid: string
  summary: string
  description: string
  priority: string
  percentComplete: string
  status: string
  due: string
  organizer: string
  attendees: { email: string; partstat: string; role: string }[]
  xml: string
}

export function useSimulator(): Simulator {
  const sim = createSimulator() as unknown as Simulator
  beforeAll(async () => {
    await sim.start()
  })
  afterAll(() => sim.stop())
  afterEach(() => sim.reset())
  return sim
}

export function pointPageAt(url: string): void {
  ;(window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(url + '/')
}

/**
 * How long a test waits for something that travels through the simulated server. Roomy: a wait
 * whose condition holds ends at once, and a loaded 2-core machine running many test files side
 * by side can take seconds to deliver a long-poll answer.
 */
export const SIM_WAIT = { timeout: 15000 }

/** Waits until the condition holds, polling every few milliseconds (real timers). */
export async function until(condition: () => boolean, timeoutMs = SIM_WAIT.timeout): Promise<void> {
  const started = Date.now()
  while (!condition()) {
    if (Date.now() - started > timeoutMs) throw new Error('condition not met in time')
    await new Promise((done) => setTimeout(done, 5))
  }
}
