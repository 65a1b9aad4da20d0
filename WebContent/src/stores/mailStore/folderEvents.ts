// The mail store's handlers of the server's asynchronous folder elements: new
// counts in the tree, changes to the shown list, and the offline cache and the
// server mail index kept in step with changes elsewhere.
import { isCacheReady, markFolderStale } from '../../services/mail/cache/offlineCache'
import { toEmailSummary } from '../../services/core/engine/mail'
import { getOpenFolder, getOpenFolders, nativeMailboxOf, resolveMessageFlags } from '../../services/mail/list'
import { findMailboxNode, FOLDER_SYNC_LIMIT, type MailboxNode } from '../../services/mail/mailboxes'
import { mailIndexReady, scheduleMailIndexRefresh } from '../../services/mail/index'
import { syncFolderOnEvent } from '../../services/mail/sync'
import { searchActive, searchResults } from '../../services/mail/search'
import { getTARNELClient, type TARNELElement } from '../../services/core/tarnel'
import type { ListNotifier } from './listNotifier'
import type { MailListEntry } from './types'

/** What the handlers read and change of the store. */
export interface FolderEventTarget {
  mailboxes(): MailboxNode[]
  currentFolder(): string
  /** The server folder's list as shown (changed in place). */
  list(): MailListEntry[]
  notifier: ListNotifier
}

function counter(value: unknown): number {
  const number = typeof value === 'string' ? Number.parseInt(value, 10) : Number.NaN
  return Number.isNaN(number) ? 0 : number
}

function splitFlags(text: unknown): string[] {
  if (typeof text !== 'string') return []
  return text
    .split(',')
    .map((flag) => flag.trim())
    .filter((flag) => flag !== '')
}

/** The reported flags: the FLAGS child, else the `flags` attribute. */
function reportedFlags(element: TARNELElement): string[] {
  const child = element._children?.find((candidate) => candidate._tagName === 'FLAGS')
  let flags = splitFlags(child?._text)
  if (flags.length === 0) flags = splitFlags(element.flags)
  return resolveMessageFlags(flags)
}

function setFlags(entry: { flags: string[]; read: boolean; flagged: boolean }, flags: string[]): void {
  entry.flags = flags
  entry.read = flags.includes('Seen')
  entry.flagged = flags.includes('Flagged')
}

function summaryOf(element: TARNELElement, folder: string): MailListEntry | null {
  return toEmailSummary(element, folder) as unknown as MailListEntry | null
}

function putFront(list: MailListEntry[], summary: MailListEntry | null): void {
  if (summary && !list.some((entry) => entry.uid === summary.uid)) list.unshift(summary)
}

function drop(list: MailListEntry[], uid: string): void {
  const at = list.findIndex((entry) => entry.uid === uid)
  if (at >= 0) list.splice(at, 1)
}

function updateSearchResultFlags(mailbox: string, uid: string, flags: string[]): void {
  if (!searchActive.value) return
  const result = searchResults.value.find((candidate) => candidate.uid === uid && candidate.mailbox === mailbox)
  if (result) setFlags(result, flags)
}

export function handleMailboxModified(target: FolderEventTarget, element: TARNELElement): void {
  const mailbox = element.mailbox
  if (typeof mailbox !== 'string') return
  const node = findMailboxNode(target.mailboxes(), mailbox)
  if (node) {
    if (element.Messages !== undefined) node.messages = counter(element.Messages)
    if (element.Unseen !== undefined) node.unseen = counter(element.Unseen)
  }
  if (mailbox === target.currentFolder()) {
    target.notifier.notify()
    target.notifier.syncNow()
  } else if (isCacheReady()) {
    void syncFolderOnEvent(mailbox)
  }
}

/** The mailbox a report's handle belongs to; a handle the page never opened may name the mailbox itself. */
function reportedMailbox(handle: string): string | null {
  for (const open of getOpenFolders().values()) {
    if (open.handle === handle) return open.mailbox
  }
  return handle !== '' && !handle.startsWith('#') ? handle : null
}

export function handleFolderReport(target: FolderEventTarget, element: TARNELElement): void {
  if (typeof element.folder !== 'string') return
  const mailbox = reportedMailbox(element.folder)
  const shown = mailbox !== null && mailbox === target.currentFolder()
  const uid = typeof element.UID === 'string' ? element.UID : ''
  switch (element.mode) {
    case 'updated': {
      if (!uid || mailbox === null) break
      const flags = reportedFlags(element)
      const entry = shown ? target.list().find((candidate) => candidate.uid === uid) : undefined
      if (entry) setFlags(entry, flags)
      updateSearchResultFlags(mailbox, uid, flags)
      break
    }
    case 'notify':
      if (shown) {
        target.notifier.notify()
        target.notifier.syncNow()
      } else if (mailbox !== null && isCacheReady()) {
        void syncFolderOnEvent(mailbox, (changedUid, flags) => updateSearchResultFlags(mailbox, changedUid, flags))
      }
      if (mailbox !== null && isCacheReady()) markFolderStale(mailbox).catch(() => undefined)
      break
    case 'removed':
      if (shown && uid) drop(target.list(), uid)
      break
    case 'added':
      if (shown && uid) putFront(target.list(), summaryOf(element, mailbox))
      break
    default:
      return
  }
  if (mailIndexReady.value) scheduleMailIndexRefresh()
}

/** Brings the shown server folder up to date with one folderSync. */
export async function refreshShownFolder(folder: string, list: MailListEntry[]): Promise<void> {
  if (nativeMailboxOf(folder)) return
  const record = getOpenFolder(folder)
  if (!record) return
  try {
    const { data } = await getTARNELClient().request('folderSync', { folder: record.handle, limit: String(FOLDER_SYNC_LIMIT) })
    for (const element of data) {
      const uid = element.UID
      if (element._tagName !== 'folderReport' || typeof uid !== 'string' || uid === '') continue
      if (element.mode === 'added') putFront(list, summaryOf(element, folder))
      else if (element.mode === 'removed') drop(list, uid)
      else if (element.mode === 'updated') {
        const entry = list.find((candidate) => candidate.uid === uid)
        if (entry) setFlags(entry, resolveMessageFlags(splitFlags(element._children?.find((child) => child._tagName === 'FLAGS')?._text)))
        else putFront(list, summaryOf(element, folder))
      }
    }
  } catch {
    // the list stays as it was
  }
}
