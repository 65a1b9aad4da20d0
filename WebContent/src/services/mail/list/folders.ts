// Mailboxes open on the server under folder handles. A mailbox is open under
// one handle per session, and the server reports its changes under that
// handle, so every caller shares the one open (and the one open in flight).
import { errorText } from '../../core/errorText'
import { getMailboxSort } from '../../core/prefs'
import { registerReset } from '../../core/resetRegistry'
import { getTARNELClient, type TARNELClient, type TARNELElement } from '../../core/tarnel'
import type { FolderRecord, OpenFolder } from './types'

/** The message fields every open asks the listings to carry, in this order. */
export const FOLDER_LIST_FIELDS = ['FLAGS', 'E-From', 'E-To', 'E-Cc', 'E-Bcc', 'Subject', 'INTERNALDATE', 'SIZE', 'X-Color', 'Content-Type'] as const

/** Pause between closing a handle the server still holds and opening it again. */
export const REOPEN_PAUSE_MS = 50

const folderHandles = new Map<string, OpenFolder>()
const openFolderRecords = new Map<string, FolderRecord>()
const pendingFolderOpens = new Map<string, Promise<FolderRecord>>()
// Bumped by every reset: an open that settles after logout must not leave its
// handle behind for the next session, which the server never gave it.
let generation = 0
// The client whose session gave the handles. A silent login after a lost
// session makes a new client under the same page: none of the old handles is
// open in its session, so they are forgotten before the next use.
let handlesClient: TARNELClient | null = null

function resetFolders(): void {
  generation += 1
  folderHandles.clear()
  openFolderRecords.clear()
  pendingFolderOpens.clear()
}

registerReset('mail', resetFolders)

function forgetHandlesOfEndedSession(): void {
  let client: TARNELClient | null
  try {
    client = getTARNELClient()
  } catch {
    client = null
  }
  if (client === handlesClient) return
  if (handlesClient) resetFolders()
  handlesClient = client
}

/** The mailboxes open now, by path (the module's own map: handles of events are looked up in it). */
export function getOpenFolders(): Map<string, OpenFolder> {
  forgetHandlesOfEndedSession()
  return folderHandles
}

/** What the last open of the mailbox reported, when it is open. */
export function getOpenFolder(mailbox: string): FolderRecord | undefined {
  forgetHandlesOfEndedSession()
  return openFolderRecords.get(mailbox)
}

export async function getFolderHandle(mailbox: string): Promise<string> {
  forgetHandlesOfEndedSession()
  const open = folderHandles.get(mailbox)
  if (open) return open.handle
  return (await openFolder(mailbox)).handle
}

export function openFolder(mailbox: string): Promise<FolderRecord> {
  forgetHandlesOfEndedSession()
  const record = openFolderRecords.get(mailbox)
  if (record && folderHandles.has(mailbox)) return Promise.resolve(record)
  const pending = pendingFolderOpens.get(mailbox)
  if (pending) return pending
  const opening = sendOpen(mailbox, generation).finally(() => {
    if (pendingFolderOpens.get(mailbox) === opening) pendingFolderOpens.delete(mailbox)
  })
  pendingFolderOpens.set(mailbox, opening)
  return opening
}

export async function closeFolder(mailbox: string): Promise<void> {
  const open = folderHandles.get(mailbox)
  if (!open) return
  await getTARNELClient().request('folderClose', { folder: open.handle })
  folderHandles.delete(mailbox)
  openFolderRecords.delete(mailbox)
}

function isAlreadyOpenError(error: unknown): boolean {
  const text = errorText(error, '')
  return text.includes('already been opened') || text.includes('already opened')
}

const pause = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

async function sendOpen(mailbox: string, openedIn: number): Promise<FolderRecord> {
  const client = getTARNELClient()
  const handle = client.createFolderHandle(mailbox)
  const sort = getMailboxSort(mailbox)
  const args = {
    mailbox,
    folder: handle,
    sortField: sort.field,
    sortOrder: sort.order,
    requestBody: client.formRequestBody({ xmlList: FOLDER_LIST_FIELDS.map((name) => ({ node: 'field', body: { text: name } })) }),
  }
  let data: TARNELElement[]
  try {
    data = (await client.request('folderOpen', args)).data
  } catch (error) {
    // The server still holds the handle from an earlier life of the page.
    if (!isAlreadyOpenError(error)) throw error
    await client.request('folderClose', { folder: handle }).catch(() => undefined)
    await pause(REOPEN_PAUSE_MS)
    data = (await client.request('folderOpen', args)).data
  }
  const record = readOpenReport(handle, mailbox, data)
  if (openedIn === generation) {
    folderHandles.set(mailbox, { handle, mailbox })
    openFolderRecords.set(mailbox, record)
  }
  return record
}

function integerAttribute(element: TARNELElement | undefined, name: string): number {
  const value = element?.[name]
  const number = typeof value === 'string' ? Number.parseInt(value, 10) : 0
  return Number.isNaN(number) ? 0 : number
}

function readOpenReport(handle: string, mailbox: string, data: TARNELElement[]): FolderRecord {
  const init = data.find((element) => element._tagName === 'folderReport' && element.mode === 'init')
  const record: FolderRecord = {
    handle,
    mailbox,
    uidValidity: integerAttribute(init, 'UIDValidity'),
    messageCount: integerAttribute(init, 'messages'),
  }
  if (typeof init?.syncID === 'string') record.syncID = init.syncID
  return record
}
