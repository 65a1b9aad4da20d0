// The server's asynchronous folder events, turned into updates for whoever
// holds an open folder handle (the contacts, notes and mail lists), and into
// the page-wide "mailboxModified" event with a mailbox's new counts.
//
// A "notify" report only says that something changed; the changes themselves
// are fetched with one folderSync, once the reports of a burst have settled.
import { processFolderReportItem, processFolderSyncResponse } from '../../core/engine/mailboxes'
import { registerReset } from '../../core/resetRegistry'
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'
import { createClientBinding } from '../../core/tarnel/clientBinding'

/** How long "notify" reports of one handle are gathered into one folderSync. */
export const NOTIFY_SETTLE_MS = 200
/** The most changes one folderSync asks for. */
export const FOLDER_SYNC_LIMIT = 300

export const MAILBOX_MODIFIED_EVENT = 'mailboxModified'

export interface FolderChange {
  uid: string
  mode: 'added' | 'updated' | 'attrsUpdated'
  /** The reported item (the raw element of a direct report). */
  data: unknown
}

export interface FolderSyncCallbacks {
  onAdded?: (change: FolderChange) => void
  onRemoved?: (uid: string) => void
  onUpdated?: (change: FolderChange) => void
}

export interface MailboxModifiedDetail {
  mailbox: string
  messages?: number
  unseen?: number
}

interface Registration {
  handle: string
  mailbox: string
  callbacks: FolderSyncCallbacks
  syncTimer: ReturnType<typeof setTimeout> | null
  syncPending: boolean
}

const folderSyncRegistry = new Map<string, Registration>()

/** Runs one callback; a failing subscriber must not stop the others. */
function safely(call: () => void): void {
  try {
    call()
  } catch {
    // swallowed
  }
}

function dispatch(registration: Registration, mode: string, uid: string, data: unknown): void {
  const { onAdded, onRemoved, onUpdated } = registration.callbacks
  if (mode === 'added') safely(() => onAdded?.({ uid, mode, data }))
  else if (mode === 'removed') safely(() => onRemoved?.(uid))
  else if (mode === 'updated' || mode === 'attrsUpdated') safely(() => onUpdated?.({ uid, mode, data }))
}

async function syncRegistration(registration: Registration): Promise<void> {
  if (registration.syncPending) return
  registration.syncPending = true
  try {
    const { data } = await getTARNELClient().request('folderSync', { folder: registration.handle, limit: String(FOLDER_SYNC_LIMIT) })
    const records = processFolderSyncResponse(data)
    // A registration replaced or dropped meanwhile hears nothing more.
    if (folderSyncRegistry.get(registration.handle) !== registration) return
    for (const record of records) dispatch(registration, record.mode, record.uid, record.data)
  } catch {
    // the list stays as it was until the next report
  } finally {
    registration.syncPending = false
  }
}

function onFolderReport(element: TARNELElement): void {
  const handle = element.folder
  if (typeof handle !== 'string') return
  const registration = folderSyncRegistry.get(handle)
  if (!registration) return
  const item = processFolderReportItem(element)
  if (item.mode === 'notify') {
    if (registration.syncTimer) clearTimeout(registration.syncTimer)
    registration.syncTimer = setTimeout(() => {
      registration.syncTimer = null
      void syncRegistration(registration)
    }, NOTIFY_SETTLE_MS)
    return
  }
  dispatch(registration, item.mode, item.uid, element)
}

/** A counter attribute as a number; absent (or not a number) when the server sent none. */
function counter(value: unknown): number | undefined {
  if (typeof value !== 'string') return undefined
  const number = Number.parseInt(value, 10)
  return Number.isNaN(number) ? undefined : number
}

function onMailboxModifiedElement(element: TARNELElement): void {
  if (typeof element.mailbox !== 'string') return
  const detail: MailboxModifiedDetail = { mailbox: element.mailbox }
  const messages = counter(element.Messages)
  const unseen = counter(element.Unseen)
  if (messages !== undefined) detail.messages = messages
  if (unseen !== undefined) detail.unseen = unseen
  window.dispatchEvent(new CustomEvent<MailboxModifiedDetail>(MAILBOX_MODIFIED_EVENT, { detail }))
}

// Bound on the first registration, and again on a registration after a silent login.
const binding = createClientBinding((client) => [
  client.onAsync('folderReport', onFolderReport),
  client.onAsync('mailboxModified', onMailboxModifiedElement),
])

/** Hears the changes of an open folder handle until the answered function is called. */
export function registerFolderSync(handle: string, mailbox: string, callbacks: FolderSyncCallbacks): () => void {
  const earlier = folderSyncRegistry.get(handle)
  if (earlier?.syncTimer) clearTimeout(earlier.syncTimer)
  const registration: Registration = { handle, mailbox, callbacks, syncTimer: null, syncPending: false }
  folderSyncRegistry.set(handle, registration)
  binding.bind()
  return () => {
    if (folderSyncRegistry.get(handle) !== registration) return
    if (registration.syncTimer) clearTimeout(registration.syncTimer)
    folderSyncRegistry.delete(handle)
  }
}

/** Hears every "mailboxModified" page event as (mailbox, messages, unseen). */
export function onMailboxModified(callback: (mailbox: string, messages?: number, unseen?: number) => void): () => void {
  const listener = (event: Event) => {
    const { mailbox, messages, unseen } = (event as CustomEvent<MailboxModifiedDetail>).detail
    callback(mailbox, messages, unseen)
  }
  window.addEventListener(MAILBOX_MODIFIED_EVENT, listener)
  return () => window.removeEventListener(MAILBOX_MODIFIED_EVENT, listener)
}

export function cleanupFolderSync(): void {
  for (const registration of folderSyncRegistry.values()) {
    if (registration.syncTimer) clearTimeout(registration.syncTimer)
  }
  folderSyncRegistry.clear()
  binding.release()
}

registerReset('folderSync', cleanupFolderSync)
