// The server-built full-text index of the user's mail (mail.db): downloaded
// once, kept in the browser database, opened with sql.js and kept current
// with the changes the server's search program reports.
import { getTARNELClient } from '../tarnel'
import { deleteIndexFileDatabase, readIndexFile, writeIndexFile } from '../sqliteIndex/indexFileStore'
import { downloadSessionFile, isContainedPath, privateFilePath } from '../sqliteIndex/sessionDownload'
import { isSqliteFile, loadSqlJs, queryRows, type SqlDatabase, type SqlJsStatic } from '../sqliteIndex/sqlJs'
import { fetchIndexUpdate } from './fetchIndexTask'
import { applyIndexUpdate, deleteMessageRows, fetchIndexParam, type IndexUpdate } from './indexUpdate'
import { indexState, mailIndexReady, setIndexDatabase } from './mailIndexState'

export { mailIndexReady }

/** How long after the last mailbox change the index asks for the server's changes. */
export const REFRESH_DELAY_MS = 2000

let refreshTimer: ReturnType<typeof setTimeout> | null = null

function indexKey(): string {
  let userName = ''
  try {
    userName = getTARNELClient().getUserName()
  } catch {
    // no session yet: the copy is kept under the plain name
  }
  return userName ? `mail.db:${userName}` : 'mail.db'
}

function sessionId(): string {
  return getTARNELClient().getSessionId()
}

async function downloadIndex(): Promise<Uint8Array | null> {
  const bytes = await downloadSessionFile(privateFilePath(sessionId(), 'index/mail.db'))
  return bytes && isSqliteFile(bytes) ? bytes : null
}

/** The check's verdict, a check whose own query fails counting as passed. */
function passes(check: () => boolean): boolean {
  try {
    return check()
  } catch {
    return true
  }
}

const firstValue = (db: SqlDatabase, sql: string) => {
  const row = queryRows(db, sql)[0]
  return row ? Object.values(row)[0] : undefined
}

/** Whether a stored copy has the shape this page reads; an older server's copy does not. */
function storedCopyUsable(db: SqlDatabase): boolean {
  return (
    passes(() => Number(firstValue(db, 'SELECT COUNT(*) FROM mail WHERE mailbox IS NULL')) === 0) &&
    passes(() => {
      const flags = firstValue(db, "SELECT flags FROM mail WHERE flags != '' LIMIT 1")
      if (flags === undefined) return true
      const text = String(flags)
      return !(text.length >= 20 && !text.includes(' ') && text.includes('_'))
    }) &&
    passes(() => String(firstValue(db, "SELECT sql FROM sqlite_master WHERE name='mail'") ?? '').includes('size')) &&
    passes(() => {
      const sql = firstValue(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='attachments'")
      return sql !== undefined && String(sql).toLowerCase().includes('content')
    })
  )
}

/** The stored copy opened and counted, or null when it is unusable and a fresh download must replace it. */
function openStoredCopy(SQL: SqlJsStatic, bytes: Uint8Array): SqlDatabase | null {
  let db: SqlDatabase | null = null
  try {
    db = new SQL.Database(bytes)
    // Bytes that are no database pass every check (each query fails); counting tells.
    if (storedCopyUsable(db)) {
      recount(db)
      return db
    }
  } catch {
    // unreadable: downloaded afresh below
  }
  db?.close()
  return null
}

function countRows(db: SqlDatabase): number {
  return Number(firstValue(db, 'SELECT COUNT(*) FROM mail')) || 0
}

function recount(db: SqlDatabase): void {
  indexState.rowCount = countRows(db)
}

async function saveCopy(db: SqlDatabase): Promise<void> {
  try {
    await writeIndexFile(indexKey(), db.export())
  } catch {
    // the open index still works; the next start downloads a fresh copy
  }
}

/** Opens the index from the stored copy, else from a fresh download. */
export async function openMailIndex(): Promise<boolean> {
  if (indexState.db) return true
  if (indexState.loading) return false
  indexState.loading = true
  indexState.error = ''
  const generation = indexState.generation
  const stale = () => generation !== indexState.generation
  let db: SqlDatabase | null = null
  try {
    const SQL = await loadSqlJs()
    const stored = await readIndexFile(indexKey()).catch(() => null)
    if (stale()) return false
    db = stored ? openStoredCopy(SQL, stored) : null
    if (db) {
      setIndexDatabase(db)
      indexState.loading = false
      void refreshMailIndex()
      return true
    }
    const bytes = await downloadIndex()
    if (stale()) return false
    if (!bytes) {
      indexState.error = 'Failed to load index'
      return false
    }
    db = new SQL.Database(bytes)
    recount(db)
    setIndexDatabase(db)
    indexState.loading = false
    await writeIndexFile(indexKey(), bytes).catch(() => {})
    return true
  } catch (failure) {
    db?.close()
    if (!stale()) indexState.error = failure instanceof Error ? failure.message : String(failure)
    return false
  } finally {
    if (!stale()) indexState.loading = false
  }
}

/** Closes the index and forgets everything about it (the stored copy stays). */
export function closeMailIndex(): void {
  if (refreshTimer) clearTimeout(refreshTimer)
  refreshTimer = null
  try {
    indexState.db?.close()
  } catch {
    // a database that cannot close is dropped all the same
  }
  setIndexDatabase(null)
  indexState.generation++
  indexState.loading = false
  indexState.error = ''
  indexState.lastRefresh = 0
  indexState.rowCount = 0
  indexState.contentMatches = new Map()
}

export async function deleteMailIndexDb(): Promise<void> {
  closeMailIndex()
  await deleteIndexFileDatabase()
}

/** The rows added in a separate file that the update names, or undefined when it cannot be read. */
async function readAddedFile(addedFile: string): Promise<IndexUpdate['added']> {
  // The name comes from the server; it must not lead out of the private folder.
  if (!isContainedPath(addedFile)) return undefined
  const bytes = await downloadSessionFile(privateFilePath(sessionId(), addedFile))
  if (!bytes) return undefined
  try {
    const parsed = JSON.parse(new TextDecoder().decode(bytes)) as { added?: IndexUpdate['added'] } | null
    return parsed?.added ?? {}
  } catch {
    return undefined
  }
}

async function replaceWithDownload(generation: number): Promise<void> {
  const SQL = await loadSqlJs()
  const bytes = await downloadIndex()
  if (!bytes || generation !== indexState.generation || !indexState.db) return
  const fresh = new SQL.Database(bytes)
  indexState.db.close()
  setIndexDatabase(fresh)
  recount(fresh)
  await writeIndexFile(indexKey(), bytes).catch(() => {})
}

/** Brings the open index up to the server's state; every failure is swallowed. */
export async function refreshMailIndex(): Promise<void> {
  const db = indexState.db
  if (!db) return
  const generation = indexState.generation
  try {
    const param = fetchIndexParam(db, sessionId())
    if (!param) return await replaceWithDownload(generation)
    const update = await fetchIndexUpdate(param)
    let added = update.added
    if (!added && typeof update.addedFile === 'string') added = await readAddedFile(update.addedFile)
    // A close (logout) or a replaced database while waiting leaves nothing to update.
    if (generation !== indexState.generation || indexState.db !== db) return
    if (applyIndexUpdate(db, added, update.deleted) > 0) {
      recount(db)
      await saveCopy(db)
    }
    indexState.lastRefresh = Date.now()
  } catch {
    // the copy keeps its state until the next refresh
  }
}

/** Runs a refresh once mailbox changes have been quiet for a moment. */
export function scheduleMailIndexRefresh(): void {
  if (!indexState.db) return
  if (refreshTimer) clearTimeout(refreshTimer)
  refreshTimer = setTimeout(() => {
    refreshTimer = null
    void refreshMailIndex()
  }, REFRESH_DELAY_MS)
}

/** Removes one message's rows and saves the copy in the background. */
export function removeFromMailIndex(mailbox: string, uid: string | number): void {
  const db = indexState.db
  const number = Number(uid)
  if (!db || !Number.isSafeInteger(number)) return
  try {
    if (!deleteMessageRows(db, mailbox, number)) return
    recount(db)
    void saveCopy(db)
  } catch {
    // the row stays until the next refresh reports the removal
  }
}

export function countMailIndex(): number {
  if (!indexState.db) return 0
  try {
    return countRows(indexState.db)
  } catch {
    return 0
  }
}

export interface MailIndexStatus {
  ready: boolean
  loading: boolean
  error: string
  lastRefresh: number
  rowCount: number
}

export function getMailIndexStatus(): MailIndexStatus {
  return {
    ready: mailIndexReady.value,
    loading: indexState.loading, error: indexState.error, lastRefresh: indexState.lastRefresh,
    rowCount: indexState.rowCount,
  }
}
