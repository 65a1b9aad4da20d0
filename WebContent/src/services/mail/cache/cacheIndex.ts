// The search index over the engine's in-memory mail cache. Only the desktop
// cache file fills the engine's cache, so in a browser these functions find
// nothing. Changes they make are written to the cache file with the next
// scheduled write.
import { cacheClearFolder, cacheGetStats, cacheIndexAndStore, cacheRemoveEmail, cacheSearch, cacheUpdateFlags } from '../../core/engine/cache'
import { scheduleCacheFileWrite } from './desktopCacheFile'
import { getCacheUsername, toRecordJson } from './recordEncoding'

export type DateBound = Date | string | number

export interface SearchFilters {
  read?: boolean
  flagged?: boolean
  hasAttachment?: boolean
  labels?: string[]
  dateFrom?: DateBound
  dateTo?: DateBound
}

export interface SearchOptions {
  folder?: string
  query?: string
  filters?: SearchFilters
  sortField?: 'date' | 'from' | 'subject' | 'size'
  sortOrder?: 'asc' | 'desc'
  limit?: number
  offset?: number
}

/** One entry of the engine's cache as the search answers it. */
export interface IndexEntry {
  id: string
  folder: string
  uid: string
  from: string
  fromEmail: string
  to: string
  cc: string
  subject: string
  date: number
  size: number
  flags: string[]
  read: boolean
  flagged: boolean
  hasAttachment: boolean
  labels: string[]
  [field: string]: unknown
}

export interface IndexStats {
  totalEmails: number
  indexedBodies: number
  folders: string[]
}

/** A list of records as one JSON array, each record written by the cache's record rules. */
export function recordsJson(records: readonly unknown[]): string {
  return '[' + records.map((record) => toRecordJson(record) ?? 'null').join(',') + ']'
}

export async function indexEmails(folder: string, summaries: readonly unknown[]): Promise<number> {
  const user = getCacheUsername()
  if (!user) throw new Error('No username available for indexing')
  const stored = cacheIndexAndStore(recordsJson(summaries), folder, user)
  scheduleCacheFileWrite()
  return stored
}

/** Message bodies are not indexed; the hook stays so that callers need not know. */
export async function indexEmailBody(_folder: string, _uid: string, _text: string): Promise<void> {}

export async function updateIndexFlags(folder: string, uid: string, flags: readonly string[]): Promise<boolean> {
  const changed = cacheUpdateFlags(folder, uid, flags)
  if (changed) scheduleCacheFileWrite()
  return changed
}

export async function deleteFromIndex(folder: string, uid: string): Promise<boolean> {
  const removed = cacheRemoveEmail(folder, uid)
  if (removed) scheduleCacheFileWrite()
  return removed
}

function toMilliseconds(bound: DateBound | undefined): number | undefined {
  if (bound === undefined || bound === null) return undefined
  if (typeof bound === 'number') return bound
  return (bound instanceof Date ? bound : new Date(bound)).getTime()
}

export async function searchIndex(options: SearchOptions): Promise<IndexEntry[]> {
  const filters = options.filters
    ? { ...options.filters, dateFrom: toMilliseconds(options.filters.dateFrom), dateTo: toMilliseconds(options.filters.dateTo) }
    : undefined
  return cacheSearch<{ results?: IndexEntry[] }>({ ...options, filters }).results ?? []
}

export async function getIndexStats(): Promise<IndexStats> {
  const stats = cacheGetStats<{ emailCount?: number; indexedBodies?: number; folders?: string[] }>()
  return { totalEmails: stats.emailCount ?? 0, indexedBodies: stats.indexedBodies ?? 0, folders: stats.folders ?? [] }
}

export async function clearFolderIndex(folder: string): Promise<void> {
  cacheClearFolder(folder)
  scheduleCacheFileWrite()
}

const syncedThisSession = new Set<string>()

export function markFolderSyncedThisSession(folder: string): void {
  syncedThisSession.add(folder)
}

export function isFolderSyncedThisSession(folder: string): boolean {
  return syncedThisSession.has(folder)
}

export function clearSessionSyncTracking(): void {
  syncedThisSession.clear()
}
