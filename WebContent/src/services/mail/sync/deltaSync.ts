// The cached-folder delta pass: brings a folder's offline cache up to date
// from the sync point stored with it, through one or more mailboxSync
// exchanges. The mail store runs it in four ways: when it opens a cached
// folder (keeping the shown list in step), on a change event for a folder not
// shown, over all cached folders, and before a search over cached folders.
//
// A sync point is stored only once every cache change of its exchange has
// settled, and not at all when one of them failed: the next pass then asks for
// the same changes again (each one is safe to apply twice), so a change is
// never skipped.
import { deleteFromIndex, indexEmails, markFolderSyncedThisSession, updateIndexFlags } from '../cache/cacheIndex'
import {
  cacheEmails,
  clearFolderCache,
  getFolderMeta,
  isCacheReady,
  removeCachedEmail,
  setFolderMeta,
  updateCachedEmail,
  type CachedFolderMeta,
  type FolderSyncPoint,
} from '../cache/offlineCache'
import { openFolder, type EmailSummary, type FolderRecord } from '../list'
import { removeFromMailIndex } from '../index'
import type { TARNELElement } from '../../core/tarnel'
import {
  checkSyncPointMoved,
  exchangeMailboxSync,
  FIRST_SYNC_POINT,
  reportedFlags,
  reportedSummary,
  reportedSyncPoint,
  reportedUid,
} from './mailboxSync'
import { ShownListEdit } from './shownListEdit'
import { newSyncClientId } from './syncClientId'

/** Where a pass starts, and what it does besides changing the cache. */
interface DeltaPass {
  folder: string
  handle: string
  syncID: string
  clientID: string
  /** Follows the server's "more to come" with further exchanges. */
  loop: boolean
  /** The list shown for the folder, changed in place as the cache is. */
  shownList?: EmailSummary[]
  /** Hears every flag change (a shown search result follows it). */
  onFlagsChanged?: (uid: string, flags: string[]) => void
  /** Stores the sync point an exchange reached. */
  storeSyncPoint?: (syncID: string) => Promise<void>
}

/** A node of the mailbox tree, as far as the passes over all folders read it. */
export interface MailboxTreeNode {
  path: string
  type?: string
  children?: MailboxTreeNode[]
}

const SHARED_ROOT_TYPE = 'shared-root'

/** Starts the cache work of one change, in report order; answers its promises. */
function applyChange(pass: DeltaPass, shown: ShownListEdit | null, element: TARNELElement): Promise<unknown>[] {
  const uid = reportedUid(element)
  if (!uid) return []
  const { folder } = pass
  switch (element.mode) {
    case 'removed':
      shown?.drop(uid)
      return [removeCachedEmail(folder, uid), deleteFromIndex(folder, uid), Promise.resolve().then(() => removeFromMailIndex(folder, uid))]
    case 'added':
    case 'updated': {
      const summary = reportedSummary(element, folder)
      if (!summary) return []
      shown?.put(summary)
      return [cacheEmails(folder, [summary]), indexEmails(folder, [summary])]
    }
    case 'attrsUpdated':
    case 'flagsUpdated': {
      const flags = reportedFlags(element)
      const read = flags.includes('Seen')
      const flagged = flags.includes('Flagged')
      pass.onFlagsChanged?.(uid, flags)
      if (shown) {
        // With a list shown, only its entries are kept current.
        const entry = shown.find(uid)
        if (!entry) return []
        Object.assign(entry, { flags, read, flagged })
      }
      return [updateCachedEmail(folder, uid, { flags, read, flagged }), updateIndexFlags(folder, uid, flags)]
    }
    default:
      return []
  }
}

/** Runs the exchanges; answers the last sync point whose changes all reached the cache. */
async function runDeltaPass(pass: DeltaPass): Promise<string> {
  let syncID = pass.syncID
  for (;;) {
    const reports = await exchangeMailboxSync(pass.handle, syncID, pass.clientID)
    let nextSyncID = syncID
    let more = false
    const work: Promise<unknown>[] = []
    // The shown list may change between exchanges (the user deletes or moves): each exchange
    // indexes it afresh and writes its changes back before the next wait.
    const shown = pass.shownList ? new ShownListEdit(pass.shownList) : null
    for (const element of reports) {
      const point = reportedSyncPoint(element)
      if (point) {
        nextSyncID = point.syncID
        more = point.hasMore
      } else {
        work.push(...applyChange(pass, shown, element))
      }
    }
    shown?.finish()
    checkSyncPointMoved(syncID, nextSyncID, more && pass.loop)
    const outcomes = await Promise.allSettled(work)
    if (outcomes.some((outcome) => outcome.status === 'rejected')) return syncID
    syncID = nextSyncID
    await pass.storeSyncPoint?.(syncID)
    if (!pass.loop || !more) return syncID
  }
}

function hasSyncPoint(meta: CachedFolderMeta | null): meta is CachedFolderMeta & { syncID: string; clientID: string } {
  return Boolean(meta?.syncID && meta.clientID)
}

/** A UID validity of 0 is one the server never told. */
function sameUidSpace(meta: FolderSyncPoint, record: FolderRecord): boolean {
  return meta.uidValidity === 0 || meta.uidValidity === record.uidValidity
}

function withoutOwner({ folder: _folder, username: _username, ...syncPoint }: CachedFolderMeta): FolderSyncPoint {
  return syncPoint
}

/**
 * A cached folder just opened, its cached list shown: applies the server's
 * changes to the cache and to `shownList`. The caller has checked that the
 * metadata belongs to the open's UID validity. Failures reach the caller.
 */
export async function syncOpenedFolder(folder: string, record: FolderRecord, meta: FolderSyncPoint, shownList: EmailSummary[]): Promise<void> {
  const clientID = meta.clientID || newSyncClientId()
  await runDeltaPass({
    folder,
    handle: record.handle,
    syncID: meta.syncID && meta.clientID ? meta.syncID : FIRST_SYNC_POINT,
    clientID,
    loop: true,
    shownList,
    storeSyncPoint: (syncID) =>
      setFolderMeta(folder, { uidValidity: record.uidValidity, messageCount: record.messageCount, lastSync: Date.now(), syncID, clientID }),
  })
}

/** One exchange for a folder whose metadata holds a sync point and its client; nothing otherwise. */
async function syncFolderOnce(folder: string, onFlagsChanged?: (uid: string, flags: string[]) => void): Promise<void> {
  const meta = await getFolderMeta(folder)
  if (!hasSyncPoint(meta)) return
  const record = await openFolder(folder)
  // The folder's UIDs were renumbered: its next open clears the cache and starts again.
  if (!sameUidSpace(meta, record)) return
  await runDeltaPass({
    folder,
    handle: record.handle,
    syncID: meta.syncID,
    clientID: meta.clientID,
    loop: false,
    onFlagsChanged,
    storeSyncPoint: (syncID) => setFolderMeta(folder, { ...withoutOwner(meta), syncID, lastSync: Date.now() }),
  })
}

/**
 * A change event for a cached folder that is not shown. `onFlagsChanged`
 * (given for a "notify" event) hears the flag changes for the shown search
 * result. Never fails.
 */
export async function syncFolderOnEvent(folder: string, onFlagsChanged?: (uid: string, flags: string[]) => void): Promise<void> {
  if (!isCacheReady()) return
  await syncFolderOnce(folder, onFlagsChanged).catch(() => undefined)
}

let allFoldersRunning = false

function treePaths(nodes: readonly MailboxTreeNode[], paths: string[] = []): string[] {
  for (const node of nodes) {
    if (node.type !== SHARED_ROOT_TYPE) paths.push(node.path)
    if (node.children) treePaths(node.children, paths)
  }
  return paths
}

/** One exchange for every cached folder of the tree but the current one, one folder after the other. Never fails. */
export async function syncAllCachedFolders(tree: readonly MailboxTreeNode[], currentFolder: string | null): Promise<void> {
  if (!isCacheReady() || allFoldersRunning) return
  allFoldersRunning = true
  try {
    for (const path of treePaths(tree)) {
      if (path === currentFolder) continue
      await syncFolderOnce(path).catch(() => undefined)
    }
  } finally {
    allFoldersRunning = false
  }
}

/**
 * Brings one folder's cache up to date before a search over cached folders;
 * answers false when the cache is off or a step failed.
 */
export async function syncFolderForSearch(folder: string): Promise<boolean> {
  if (!isCacheReady()) return false
  try {
    const meta = await getFolderMeta(folder)
    const record = await openFolder(folder)
    let syncID = meta?.syncID || FIRST_SYNC_POINT
    const clientID = meta?.clientID || newSyncClientId()
    if (meta && !sameUidSpace(meta, record)) {
      // Cached UIDs of an earlier numbering would be found under new messages' UIDs.
      await clearFolderCache(folder)
      syncID = FIRST_SYNC_POINT
    }
    syncID = await runDeltaPass({ folder, handle: record.handle, syncID, clientID, loop: true })
    await setFolderMeta(folder, { uidValidity: record.uidValidity, messageCount: record.messageCount, lastSync: Date.now(), syncID, clientID })
    markFolderSyncedThisSession(folder)
    return true
  } catch {
    return false
  }
}
