// The offline cache operations that the mail store and the offline
// synchronisation call. On the desktop host with an active cache file the
// summaries and sync points live in the engine's cache (saved as the user's
// cache file); everywhere else, and for message contents on every host, they
// live in the browser database, keyed by the cache user.
import {
  cacheGetEmailCount,
  cacheGetEmails,
  cacheGetFolderMeta,
  cacheIndexAndStore,
  cacheRemoveEmail,
  cacheClearFolder,
  cacheSetFolderMeta,
  cacheUpdateFlags,
} from '../../core/engine/cache'
import type { EmailSummary } from '../list/types'
import { getCacheSettings } from './cacheSettings'
import { keyPrefix, openCacheDb, requestResult, STORE, transactionDone } from './cacheDb'
import { clearFolderIndex, deleteFromIndex, indexEmailBody, recordsJson, updateIndexFlags } from './cacheIndex'
import { isDesktopCacheActive, scheduleCacheFileWrite } from './desktopCacheFile'
import { encryptRecord, getCacheUsername, isCacheEncryptionReady, tryDecryptRecord } from './recordEncoding'

export { setCacheUsername } from './recordEncoding'

/** A summary read back from the cache: the listing's record, its date a date value again. */
export type CachedSummary = EmailSummary

/** A summary to store: any record of the listing's shape, found again by its UID. */
export type SummaryToCache = object

/** A message's content as the mail store passes it. */
export interface CachedContentFields {
  htmlBody?: string
  textBody?: string
  attachments?: unknown[]
  headers?: unknown
  messageId?: string
  references?: string
}

export interface CachedContent extends CachedContentFields {
  folder: string
  uid: string
  cachedAt: number
  username: string
}

/** A folder's sync point. */
export interface FolderSyncPoint {
  uidValidity: number
  messageCount?: number
  lastSync: number
  syncID?: string
  clientID?: string
}

export interface CachedFolderMeta extends FolderSyncPoint {
  folder: string
  username: string
}

export interface CacheStats {
  emailCount: number
  contentCount: number
  folderCount: number
}

interface StoredRecord {
  username: string
  folder: string
  uid?: string
  encryptedData: string
  cachedAt: number
}

/** The user whose browser records are read and written, or null when there is none yet. */
function browserUser(): string | null {
  return isCacheEncryptionReady() ? getCacheUsername() : null
}

function reviveDate<T extends { date?: unknown }>(record: T): T {
  if (typeof record.date === 'string' || typeof record.date === 'number') {
    ;(record as { date?: unknown }).date = new Date(record.date)
  }
  return record
}

function decodeSummary(record: StoredRecord | undefined): CachedSummary | null {
  if (!record) return null
  const summary = tryDecryptRecord<CachedSummary>(record.encryptedData)
  return summary !== null && typeof summary === 'object' ? reviveDate(summary) : null
}

export function isCacheReady(): boolean {
  if (isDesktopCacheActive()) return true
  return isCacheEncryptionReady() && getCacheSettings().enabled === true
}

function uidOf(summary: SummaryToCache): unknown {
  return (summary as { uid?: unknown }).uid
}

export async function cacheEmails(folder: string, summaries: readonly SummaryToCache[]): Promise<void> {
  if (isDesktopCacheActive()) {
    // Entries stored here carry no user; indexing names the user when it replaces them.
    cacheIndexAndStore(recordsJson(summaries), folder, '')
    scheduleCacheFileWrite()
    return
  }
  const user = browserUser()
  if (user === null) return
  const cachedAt = Date.now()
  // A summary without a UID could never be found again.
  const records = summaries
    .filter((summary) => typeof uidOf(summary) === 'string')
    .map((summary) => ({ username: user, folder, uid: uidOf(summary), encryptedData: encryptRecord(summary), cachedAt }))
  const db = await openCacheDb()
  const transaction = db.transaction(STORE.emails, 'readwrite')
  const store = transaction.objectStore(STORE.emails)
  for (const record of records) store.put(record)
  await transactionDone(transaction)
}

/** Records decoded between two looks at the page: a large folder's decoding leaves it free to draw and scroll. */
const DECODE_SLICE = 500

const nextTask = () => new Promise<void>((done) => setTimeout(done, 0))

export async function getCachedEmails(folder: string, offset = 0): Promise<CachedSummary[]> {
  if (isDesktopCacheActive()) return desktopSummaries(folder).slice(offset)
  const user = browserUser()
  if (user === null) return []
  const db = await openCacheDb()
  // One request for the whole folder: a cursor's event per record kept a large folder's
  // list from the screen for a long time.
  const index = db.transaction(STORE.emails).objectStore(STORE.emails).index('by_folder')
  const records = (await requestResult(index.getAll(IDBKeyRange.only([user, folder])))) as StoredRecord[]
  const summaries: CachedSummary[] = []
  // Descending key order, as the listing has always answered.
  for (let position = records.length - 1 - Math.max(0, offset), slice = 0; position >= 0; position -= 1, slice += 1) {
    if (slice === DECODE_SLICE) {
      slice = 0
      await nextTask()
    }
    const summary = decodeSummary(records[position])
    if (summary) summaries.push(summary)
  }
  return summaries
}

function desktopSummaries(folder: string): CachedSummary[] {
  return cacheGetEmails<CachedSummary & { cc?: string }>(folder).map((entry) => {
    if (entry.cc === '') delete entry.cc
    return reviveDate(entry)
  })
}

/** The start of a folder's cached list, and whether it is the whole list. */
export interface CachedListStart {
  summaries: CachedSummary[]
  complete: boolean
}

/**
 * The first `count` summaries of the folder in the listing's order, read without the rest:
 * what the list shows of a large folder while the whole of it is still being read. The
 * desktop cache file's copy is in memory and answers the whole folder at once.
 */
export async function getFirstCachedEmails(folder: string, count: number): Promise<CachedListStart> {
  if (isDesktopCacheActive()) return { summaries: desktopSummaries(folder), complete: true }
  const user = browserUser()
  if (user === null) return { summaries: [], complete: true }
  const db = await openCacheDb()
  const index = db.transaction(STORE.emails).objectStore(STORE.emails).index('by_folder')
  const { records, complete } = await new Promise<{ records: StoredRecord[]; complete: boolean }>((done, fail) => {
    const found: StoredRecord[] = []
    const request = index.openCursor(IDBKeyRange.only([user, folder]), 'prev')
    request.onsuccess = () => {
      const cursor = request.result
      if (!cursor) return done({ records: found, complete: true })
      if (found.length === count) return done({ records: found, complete: false })
      found.push(cursor.value as StoredRecord)
      cursor.continue()
    }
    request.onerror = () => fail(request.error ?? new Error('Request failed'))
  })
  return { summaries: records.map(decodeSummary).filter((summary): summary is CachedSummary => summary !== null), complete }
}

export function getAllCachedEmails(folder: string): Promise<CachedSummary[]> {
  return getCachedEmails(folder, 0)
}

export async function getCachedEmail(folder: string, uid: string): Promise<CachedSummary | null> {
  const user = browserUser()
  if (user === null) return null
  const db = await openCacheDb()
  const record = await requestResult(db.transaction(STORE.emails).objectStore(STORE.emails).get([user, folder, uid]))
  return decodeSummary(record as StoredRecord | undefined)
}

export async function updateCachedEmail(folder: string, uid: string, changes: Partial<CachedSummary>): Promise<void> {
  const flags = changes.flags
  const flagsChanged = Array.isArray(flags)
  if (isDesktopCacheActive()) {
    if (flagsChanged && cacheUpdateFlags(folder, uid, flags)) scheduleCacheFileWrite()
    return
  }
  const user = browserUser()
  if (user === null) return
  const db = await openCacheDb()
  const transaction = db.transaction(STORE.emails, 'readwrite')
  const store = transaction.objectStore(STORE.emails)
  const read = store.get([user, folder, uid])
  // Read and write in one transaction, so a change made meanwhile is not overwritten.
  read.onsuccess = () => {
    const record = read.result as StoredRecord | undefined
    const summary = record ? tryDecryptRecord<CachedSummary>(record.encryptedData) : null
    if (!record || summary === null || typeof summary !== 'object') return
    store.put({ ...record, encryptedData: encryptRecord({ ...summary, ...changes }) })
  }
  await transactionDone(transaction)
  if (flagsChanged) await updateIndexFlags(folder, uid, flags as string[]).catch(() => false)
}

export async function removeCachedEmail(folder: string, uid: string): Promise<void> {
  const desktop = isDesktopCacheActive()
  if (desktop && cacheRemoveEmail(folder, uid)) scheduleCacheFileWrite()
  // The content lies in the browser database on every host and goes with its summary.
  const user = browserUser()
  if (user === null) return
  const db = await openCacheDb()
  const transaction = db.transaction([STORE.emails, STORE.emailContent], 'readwrite')
  transaction.objectStore(STORE.emails).delete([user, folder, uid])
  transaction.objectStore(STORE.emailContent).delete([user, folder, uid])
  await transactionDone(transaction)
  if (!desktop) await deleteFromIndex(folder, uid).catch(() => false)
}

/**
 * Forgets everything cached for the folder. A changed UID validity calls this,
 * and the server then reuses UIDs: contents and attachments cached under the
 * old UIDs go too, on every host, so a new message never shows an old one's.
 */
export async function clearFolderCache(folder: string): Promise<void> {
  const desktop = isDesktopCacheActive()
  if (desktop) {
    cacheClearFolder(folder)
    scheduleCacheFileWrite()
  }
  const user = browserUser()
  if (user === null) return
  const db = await openCacheDb()
  const stores = [STORE.emails, STORE.emailContent, STORE.attachments]
  const transaction = db.transaction([...stores, STORE.folderMeta], 'readwrite')
  for (const name of stores) transaction.objectStore(name).delete(keyPrefix(user, folder))
  // The sync point goes with the messages: kept, it would make the emptied folder count as
  // cached, and the next pass would ask only for changes since then, never for the cleared ones.
  transaction.objectStore(STORE.folderMeta).delete([user, folder])
  await transactionDone(transaction)
  if (!desktop) await clearFolderIndex(folder).catch(() => undefined)
}

export async function cacheEmailContent(folder: string, uid: string, content: CachedContentFields): Promise<void> {
  const user = browserUser()
  if (user === null) return
  const record = { username: user, folder, uid, encryptedData: encryptRecord(content), cachedAt: Date.now() }
  const db = await openCacheDb()
  const transaction = db.transaction(STORE.emailContent, 'readwrite')
  transaction.objectStore(STORE.emailContent).put(record)
  await transactionDone(transaction)
  await indexEmailBody(folder, uid, content.textBody ?? '')
}

export async function getCachedEmailContent(folder: string, uid: string): Promise<CachedContent | null> {
  const user = browserUser()
  if (user === null) return null
  const db = await openCacheDb()
  const record = (await requestResult(db.transaction(STORE.emailContent).objectStore(STORE.emailContent).get([user, folder, uid]))) as
    StoredRecord | undefined
  if (!record) return null
  const fields = tryDecryptRecord<CachedContentFields>(record.encryptedData)
  if (fields === null || typeof fields !== 'object') return null
  return { folder, uid, ...fields, cachedAt: record.cachedAt, username: record.username }
}

export async function getFolderMeta(folder: string): Promise<CachedFolderMeta | null> {
  if (isDesktopCacheActive()) {
    const meta = cacheGetFolderMeta<FolderSyncPoint>(folder)
    return meta ? { ...meta, folder, username: '' } : null
  }
  const user = browserUser()
  if (user === null) return null
  const db = await openCacheDb()
  const record = (await requestResult(db.transaction(STORE.folderMeta).objectStore(STORE.folderMeta).get([user, folder]))) as StoredRecord | undefined
  const meta = record ? tryDecryptRecord<FolderSyncPoint>(record.encryptedData) : null
  return meta !== null && typeof meta === 'object' ? { ...meta, folder, username: user } : null
}

export async function setFolderMeta(folder: string, meta: FolderSyncPoint): Promise<void> {
  if (isDesktopCacheActive()) {
    const { uidValidity, syncID, lastSync, messageCount, clientID } = meta
    if (cacheSetFolderMeta(folder, { uidValidity, syncID, lastSync, messageCount, clientID })) scheduleCacheFileWrite()
    return
  }
  const user = browserUser()
  if (user === null) return
  const record = { username: user, folder, encryptedData: encryptRecord(meta), cachedAt: Date.now() }
  const db = await openCacheDb()
  const transaction = db.transaction(STORE.folderMeta, 'readwrite')
  transaction.objectStore(STORE.folderMeta).put(record)
  await transactionDone(transaction)
}

/** Makes the next synchronisation treat the folder as out of date. */
export async function markFolderStale(folder: string): Promise<void> {
  const meta = await getFolderMeta(folder)
  if (!meta) return
  const { folder: _folder, username: _username, ...syncPoint } = meta
  await setFolderMeta(folder, { ...syncPoint, lastSync: 0 })
}

export async function getCacheStats(): Promise<CacheStats> {
  const user = browserUser()
  if (user === null) return { emailCount: 0, contentCount: 0, folderCount: 0 }
  const db = await openCacheDb()
  const transaction = db.transaction([STORE.emails, STORE.emailContent, STORE.folderMeta])
  const count = (name: string) => requestResult(transaction.objectStore(name).index('by_username').count(user))
  const [emailCount, contentCount, folderCount] = await Promise.all([count(STORE.emails), count(STORE.emailContent), count(STORE.folderMeta)])
  return { emailCount, contentCount, folderCount }
}

export async function getCachedEmailCount(folder: string): Promise<number> {
  if (isDesktopCacheActive()) return cacheGetEmailCount(folder)
  const user = browserUser()
  if (user === null) return 0
  const db = await openCacheDb()
  return requestResult(db.transaction(STORE.emails).objectStore(STORE.emails).index('by_folder').count([user, folder]))
}
