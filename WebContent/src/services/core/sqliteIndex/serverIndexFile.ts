// A server-built index file ("mail.db", "contacts.db", "files.db"): the server
// keeps it below "private/index/" of the user's storage, the page keeps a copy
// per user in the browser database. Opening prefers that copy and falls back
// to a download; the copy follows every change the page applies.
import { getTARNELClient } from '../tarnel'
import { readIndexFile, writeIndexFile } from './indexFileStore'
import { firstValue, type OpenIndex } from './openIndex'
import { downloadSessionFile, isContainedPath, privateFilePath } from './sessionDownload'
import { isSqliteFile, loadSqlJs, type SqlDatabase, type SqlJsStatic } from './sqlJs'

/** The key of the stored copy: the file name and the signed-in user, or the plain name before login. */
export function storedCopyKey(fileName: string): string {
  let userName = ''
  try {
    userName = getTARNELClient().getUserName()
  } catch {
    // no protocol client yet: the copy is kept under the plain name
  }
  return userName ? `${fileName}:${userName}` : fileName
}

function sessionId(): string {
  return getTARNELClient().getSessionId()
}

/** The server's copy of the index, or null when it cannot be had or is no SQLite file. */
export async function downloadServerIndex(fileName: string): Promise<Uint8Array | null> {
  const bytes = await downloadSessionFile(privateFilePath(sessionId(), `index/${fileName}`))
  return bytes && isSqliteFile(bytes) ? bytes : null
}

/** Stores the database (or its bytes) as this user's copy; a failure only costs a download next time. */
export async function saveIndexCopy(fileName: string, source: SqlDatabase | Uint8Array): Promise<void> {
  try {
    await writeIndexFile(storedCopyKey(fileName), source instanceof Uint8Array ? source : source.export())
  } catch {
    // the open index still works
  }
}

/**
 * A JSON file that an update names below "private/", parsed; undefined when
 * the name leads out of that folder, or the file cannot be had or read.
 */
export async function downloadPrivateJson(relativePath: string): Promise<unknown> {
  // The name comes from the server; it must not lead out of the private folder.
  if (!isContainedPath(relativePath)) return undefined
  const bytes = await downloadSessionFile(privateFilePath(sessionId(), relativePath))
  if (!bytes) return undefined
  try {
    return JSON.parse(new TextDecoder().decode(bytes)) as unknown
  } catch {
    return undefined
  }
}

/** The stored copy opened, or null when it is missing or unusable and a download must replace it. */
async function openStoredCopy(
  SQL: SqlJsStatic,
  index: OpenIndex,
  fileName: string,
  usable: (db: SqlDatabase) => boolean,
): Promise<SqlDatabase | null> {
  const bytes = await readIndexFile(storedCopyKey(fileName)).catch(() => null)
  if (!bytes) return null
  let db: SqlDatabase | null = null
  try {
    db = new SQL.Database(bytes)
    // Counting also tells bytes that are no database, which some checks let pass.
    if (usable(db) && firstValue(db, `SELECT COUNT(*) FROM ${index.table}`) !== undefined) return db
  } catch {
    // unreadable: downloaded afresh
  }
  db?.close()
  return null
}

/**
 * How an open ended: already "open", opened from the "stored" copy or
 * "downloaded"; "missing" when neither gave a database, "busy" while another
 * open runs, "failed" when it threw (the error is set) or a close overtook it.
 */
export type OpenOutcome = 'open' | 'stored' | 'downloaded' | 'missing' | 'busy' | 'failed'

export async function openServerIndex(index: OpenIndex, fileName: string, usable: (db: SqlDatabase) => boolean): Promise<OpenOutcome> {
  if (index.db) return 'open'
  if (index.status.loading) return 'busy'
  index.status.loading = true
  index.status.error = ''
  const generation = index.generation
  let db: SqlDatabase | null = null
  try {
    const SQL = await loadSqlJs()
    db = await openStoredCopy(SQL, index, fileName, usable)
    if (index.closedSince(generation)) {
      db?.close()
      return 'failed'
    }
    if (db) {
      index.adopt(db)
      return 'stored'
    }
    const bytes = await downloadServerIndex(fileName)
    if (index.closedSince(generation)) return 'failed'
    if (!bytes) return 'missing'
    db = new SQL.Database(bytes)
    index.adopt(db)
    await saveIndexCopy(fileName, bytes)
    return 'downloaded'
  } catch (failure) {
    if (db && index.db !== db) db.close()
    if (!index.closedSince(generation)) index.status.error = failure instanceof Error ? failure.message : String(failure)
    return 'failed'
  } finally {
    // A close in between has already cleared the mark, and a newer open may have set it.
    if (!index.closedSince(generation)) index.status.loading = false
  }
}

/** Replaces the open database by a fresh download of the server's copy, when one comes. */
export async function replaceWithDownload(index: OpenIndex, fileName: string): Promise<void> {
  const generation = index.generation
  const SQL = await loadSqlJs()
  const bytes = await downloadServerIndex(fileName)
  if (!bytes || index.closedSince(generation) || !index.db) return
  index.adopt(new SQL.Database(bytes))
  await saveIndexCopy(fileName, bytes)
}

/**
 * One refresh of an open index: `fetchUpdate` asks the server for its changes
 * (null when the index holds nothing to ask from, and the server's whole file
 * replaces it), `apply` writes them and answers how many entries changed.
 * Every failure is swallowed: the copy keeps its state until the next refresh.
 */
export async function refreshServerIndex<T>(
  index: OpenIndex,
  fileName: string,
  fetchUpdate: (db: SqlDatabase) => Promise<T> | null,
  apply: (db: SqlDatabase, update: T) => number,
): Promise<void> {
  const db = index.db
  if (!db) return
  const generation = index.generation
  try {
    const pending = fetchUpdate(db)
    if (!pending) return await replaceWithDownload(index, fileName)
    const update = await pending
    // A close (logout) or a replaced database while waiting leaves nothing to update.
    if (index.closedSince(generation) || index.db !== db) return
    if (apply(db, update) > 0) {
      index.recount()
      await saveIndexCopy(fileName, db)
    }
    index.status.lastRefresh = Date.now()
  } catch {
    // the next refresh tries again
  }
}
