// The user-started synchronisation of one folder into the offline cache: the
// whole folder, newest first, back to the start of a time frame. It reports its
// progress in one shared record and can be paused, resumed and cancelled; each
// of those takes effect at the next exchange with the server.
import { reactive, readonly } from 'vue'
import { cacheEmails, setFolderMeta } from '../cache/offlineCache'
import { indexEmails } from '../cache/cacheIndex'
import { getCacheSettings } from '../cache/cacheSettings'
import { isCacheEncryptionReady } from '../cache/recordEncoding'
import { errorText } from '../../core/errorText'
import { closeFolder, openFolder, type EmailSummary } from '../list'
import { checkSyncPointMoved, exchangeMailboxSync, FIRST_SYNC_POINT, reportedSummary, reportedSyncPoint } from './mailboxSync'
import { storedSyncClientId } from './syncClientId'

export type SyncStatus = 'idle' | 'syncing' | 'paused' | 'complete' | 'error'

export interface SyncProgress {
  status: SyncStatus
  currentFolder: string | null
  totalFolders: number
  completedFolders: number
  currentFolderEmails: number
  /** The server announces no totals: stays 0. */
  currentFolderTotal: number
  /** The server announces no totals: stays 0. */
  totalEmails: number
  completedEmails: number
  bytesDownloaded: number
  error: string | null
  startedAt: number | null
  /** Without totals there is no estimate: stays null. */
  estimatedTimeRemaining: number | null
}

export const SYNC_CANCELLED = 'Sync cancelled by user'
export const SYNC_NEEDS_LOGIN = 'Encryption not initialized. Please log in again.'

/** How far back each time frame reaches; any other frame ("all") reaches back to the start. */
export const TIMEFRAME_MS: Readonly<Record<string, number>> = Object.freeze({
  '1week': 604800000,
  '1month': 2592000000,
  '3months': 7776000000,
  '6months': 15552000000,
  '1year': 31536000000,
})

/** A breath between exchanges, so a long synchronisation leaves the page responsive. */
export const EXCHANGE_PAUSE_MS = 10
/** How often a paused synchronisation looks whether it may go on. */
export const PAUSE_POLL_MS = 500

function idleProgress(): SyncProgress {
  return {
    status: 'idle',
    currentFolder: null,
    totalFolders: 0,
    completedFolders: 0,
    currentFolderEmails: 0,
    currentFolderTotal: 0,
    totalEmails: 0,
    completedEmails: 0,
    bytesDownloaded: 0,
    error: null,
    startedAt: null,
    estimatedTimeRemaining: null,
  }
}

const progress = reactive<SyncProgress>(idleProgress())
const readOnlyProgress = readonly(progress)
let pauseRequested = false
let cancelRequested = false

export function getSyncProgress(): Readonly<SyncProgress> {
  return readOnlyProgress
}

export function resetSyncProgress(): void {
  Object.assign(progress, idleProgress())
}

export function pauseOfflineSync(): void {
  if (progress.status === 'syncing') pauseRequested = true
}

export function resumeOfflineSync(): void {
  if (progress.status === 'paused') pauseRequested = false
}

export function cancelOfflineSync(): void {
  if (progress.status !== 'syncing' && progress.status !== 'paused') return
  cancelRequested = true
  pauseRequested = false
}

/** The earliest date a time frame keeps, or null when it keeps everything. */
export function timeframeCutoff(timeframe: string, now = Date.now()): Date | null {
  const span = Object.hasOwn(TIMEFRAME_MS, timeframe) ? TIMEFRAME_MS[timeframe] : undefined
  return span === undefined ? null : new Date(now - span)
}

const wait = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

/** Holds the synchronisation while paused; fails once it is cancelled. */
async function waitUntilAllowed(): Promise<void> {
  if (cancelRequested) throw new Error(SYNC_CANCELLED)
  while (pauseRequested) {
    progress.status = 'paused'
    await wait(PAUSE_POLL_MS)
    if (cancelRequested) throw new Error(SYNC_CANCELLED)
  }
  progress.status = 'syncing'
}

/**
 * Caches the folder's messages within the time frame; answers how many. The
 * sync point is stored only after a complete run: a run that fails keeps what
 * it cached and leaves the previous sync point in place.
 */
export async function syncMailboxOffline(folder: string, timeframe: string): Promise<number> {
  const clientID = storedSyncClientId()
  const cutoff = timeframeCutoff(timeframe)
  try {
    const record = await openFolder(folder)
    progress.currentFolderEmails = 0
    let count = 0
    let syncID = FIRST_SYNC_POINT
    let more = true
    while (more) {
      await waitUntilAllowed()
      const reports = await exchangeMailboxSync(record.handle, syncID, clientID)
      more = false
      let nextSyncID = syncID
      const collected: EmailSummary[] = []
      for (const element of reports) {
        const point = reportedSyncPoint(element)
        if (point) {
          nextSyncID = point.syncID
          more = point.hasMore
          continue
        }
        if (element.mode !== 'added') continue
        const summary = reportedSummary(element, folder)
        if (!summary) continue
        // Newest first: the first message before the cut-off ends the run.
        if (cutoff && summary.date.getTime() < cutoff.getTime()) {
          more = false
          continue
        }
        collected.push(summary)
      }
      checkSyncPointMoved(syncID, nextSyncID, more)
      if (collected.length > 0) {
        await cacheEmails(folder, collected)
        await indexEmails(folder, collected)
        count += collected.length
      }
      syncID = nextSyncID
      progress.currentFolderEmails = count
      progress.completedEmails += collected.length
      await wait(EXCHANGE_PAUSE_MS)
    }
    await setFolderMeta(folder, { uidValidity: record.uidValidity, messageCount: count, lastSync: Date.now(), syncID, clientID })
    return count
  } finally {
    await closeFolder(folder).catch(() => undefined)
  }
}

/** Runs one folder's synchronisation with fresh progress; its outcome is left in the progress record. */
export async function startOfflineSync(folder: string, timeframe?: string): Promise<void> {
  if (!isCacheEncryptionReady()) {
    progress.status = 'error'
    progress.error = SYNC_NEEDS_LOGIN
    return
  }
  pauseRequested = false
  cancelRequested = false
  Object.assign(progress, idleProgress(), { status: 'syncing', currentFolder: folder, totalFolders: 1, startedAt: Date.now() })
  try {
    await syncMailboxOffline(folder, timeframe ?? getCacheSettings().defaultTimeframe)
    progress.status = 'complete'
    progress.completedFolders = 1
  } catch (error) {
    progress.status = 'error'
    progress.error = errorText(error, '') || 'Unknown error'
  }
}
