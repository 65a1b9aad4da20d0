// Listing a server mailbox for the mail view: the offline cache's copy first,
// then the server's. A cached list is shown at once and brought up to date
// from its stored sync point; a cache of another UID numbering is cleared and
// the mailbox is browsed instead, and what the server lists is written to the
// cache and its index. The caller shows the steps and keeps the list.
import { getIndexStats, indexEmails, markFolderSyncedThisSession } from '../cache/cacheIndex'
import { cacheEmails, clearFolderCache, getAllCachedEmails, getFolderMeta, isCacheReady, setFolderMeta } from '../cache/offlineCache'
import { syncOpenedFolder } from '../sync'
import { browseFolder } from './browse'
import { openFolder } from './folders'
import type { EmailSummary } from './types'

/** The messages a listing pages in at a time. */
export const PAGE_SIZE = 50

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

async function cachedList(folder: string): Promise<EmailSummary[]> {
  const cached = await getAllCachedEmails(folder)
  return cached.filter((entry) => typeof entry.uid === 'string' && entry.uid !== '')
}

/**
 * Lists a server mailbox. With `force` the offline cache is not read (the
 * server's first page is listed and cached anew). Failures of the server
 * requests are thrown; background cache and index work never fails it.
 */
export async function listMailbox(folder: string, force: boolean, display: ListingDisplay): Promise<MailboxListing> {
  const cacheReady = isCacheReady()
  let shown: EmailSummary[] | null = null
  if (cacheReady && !force) {
    const cached = await cachedList(folder)
    if (cached.length > 0) {
      shown = display.showCached(cached)
      background(async () => {
        if (!(await getIndexStats()).folders.includes(folder)) await indexEmails(folder, cached)
      })
    }
  }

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
