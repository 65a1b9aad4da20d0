// Listing a server mailbox for the mail view: the offline cache's copy first,
// then the server's. A cached list is shown at once and brought up to date
// from its stored sync point; a cache of another UID numbering is cleared and
// the mailbox is browsed instead, and what the server lists is written to the
// cache and its index. The caller shows the steps and keeps the list.
import { getIndexStats, indexEmails, markFolderSyncedThisSession } from '../cache/cacheIndex'
import {
  cacheEmails,
  clearFolderCache,
  getAllCachedEmails,
  getFirstCachedEmails,
  getFolderMeta,
  isCacheReady,
  setFolderMeta,
} from '../cache/offlineCache'
import { syncOpenedFolder } from '../sync'
import { browseFolder } from './browse'
import { openFolder } from './folders'
import type { EmailSummary } from './types'

/** The messages a listing pages in at a time. */
export const PAGE_SIZE = 50

/** The cached messages shown of a large folder while the rest of it is read: more than a screen holds. */
export const FIRST_CACHED_ROWS = 100

/** Cached summaries are indexed for the cache search this many at a time, the page drawing in between. */
const INDEX_SLICE = 1000

/** What the mail list shows of a mailbox once it is listed. */
export interface MailboxListing {
  list: EmailSummary[]
  /** The list is the offline cache's, kept in step with the server. */
  fromCache: boolean
  /** The mailbox's messages as the list's footer counts them. */
  total: number
}

/** How the caller shows the steps of a listing while it runs. */
export interface ListingDisplay {
  /**
   * Shows the cached list before the server answers. Answers the list as
   * shown: the server's changes since the sync point are applied to it in place.
   */
  showCached(list: EmailSummary[]): EmailSummary[]
  /** The server is browsed: the list shown is not the cache's from now on. */
  browsing(): void
}

function background(work: Promise<unknown> | (() => Promise<unknown>)): void {
  const promise = typeof work === 'function' ? Promise.resolve().then(work) : work
  promise.catch(() => undefined)
}

const usable = (entry: EmailSummary) => typeof entry.uid === 'string' && entry.uid !== ''

/**
 * The whole cached list once it is read, where the start of it is already shown: the
 * entries shown stay (with what was changed on them meanwhile), those removed meanwhile
 * stay away, and entries added meanwhile stay in front.
 */
export function completeShownList(shown: readonly EmailSummary[], start: readonly EmailSummary[], whole: readonly EmailSummary[]): EmailSummary[] {
  const shownByUid = new Map(shown.map((entry) => [entry.uid, entry]))
  const startUids = new Set(start.map((entry) => entry.uid))
  const wholeUids = new Set(whole.map((entry) => entry.uid))
  const list = shown.filter((entry) => !wholeUids.has(entry.uid) && !startUids.has(entry.uid))
  for (const entry of whole) {
    const kept = shownByUid.get(entry.uid)
    if (kept) list.push(kept)
    else if (!startUids.has(entry.uid)) list.push(entry)
  }
  return list
}

const indexing = new Set<string>()

/** Fills the cache search's index with the folder's cached summaries, unless it holds the folder. */
async function indexCachedFolder(folder: string, cached: readonly EmailSummary[]): Promise<void> {
  if (indexing.has(folder) || (await getIndexStats()).folders.includes(folder)) return
  indexing.add(folder)
  try {
    for (let from = 0; from < cached.length; from += INDEX_SLICE) {
      await indexEmails(folder, cached.slice(from, from + INDEX_SLICE))
      await new Promise((done) => setTimeout(done, 0))
    }
  } finally {
    indexing.delete(folder)
  }
}

/**
 * Shows the folder's cached list: its start at once, then the whole of it. Answers the
 * list as shown, or null when nothing is cached.
 */
async function showCachedList(folder: string, display: ListingDisplay): Promise<EmailSummary[] | null> {
  const start = await getFirstCachedEmails(folder, FIRST_CACHED_ROWS)
  const first = start.summaries.filter(usable)
  if (first.length === 0) return null
  let shown = display.showCached(first)
  let whole = first
  if (!start.complete) {
    whole = (await getAllCachedEmails(folder)).filter(usable)
    shown = display.showCached(completeShownList(shown, first, whole))
  }
  background(indexCachedFolder(folder, whole))
  return shown
}

/**
 * Lists a server mailbox. With `force` the offline cache is not read (the
 * server's first page is listed and cached anew). `beforeOpen` is work that
 * must end before the folder is opened on the server; the cached list is shown
 * meanwhile. Failures of the server requests are thrown; background cache and
 * index work never fails it.
 */
export async function listMailbox(folder: string, force: boolean, display: ListingDisplay, beforeOpen?: Promise<unknown>): Promise<MailboxListing> {
  const cacheReady = isCacheReady()
  const shown = cacheReady && !force ? await showCachedList(folder, display) : null

  await beforeOpen
  const record = await openFolder(folder)
  if (shown) {
    const meta = await getFolderMeta(folder)
    if (meta && (meta.uidValidity === record.uidValidity || meta.uidValidity === 0)) {
      await syncOpenedFolder(folder, record, meta, shown)
      markFolderSyncedThisSession(folder)
      return { list: shown, fromCache: true, total: record.messageCount }
    }
    // Cached UIDs of another numbering would name other messages.
    if (meta) await clearFolderCache(folder)
  }

  display.browsing()
  const listed = await browseFolder(folder)
  if (cacheReady) {
    background(cacheEmails(folder, listed))
    background(indexEmails(folder, listed))
    const meta = { uidValidity: record.uidValidity, syncID: record.syncID, messageCount: listed.length, lastSync: Date.now() }
    background(setFolderMeta(folder, meta))
  }
  markFolderSyncedThisSession(folder)
  return { list: listed, fromCache: false, total: listed.length }
}

/** The page of a mailbox's listing that follows the `from` messages already shown. */
export function listingPage(folder: string, from: number): Promise<EmailSummary[]> {
  return browseFolder(folder, { from, till: from + PAGE_SIZE - 1 })
}
