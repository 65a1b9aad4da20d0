// The server-built full-text index of the user's file storage (files.db):
// downloaded once, kept in the browser database, opened with sql.js and kept
// current with the entries the server's "filesindex" program reports as added
// and deleted. When no copy can be had, the program's answer builds it.
import { readonly, ref } from 'vue'
import { getTARNELClient } from '../../core/tarnel'
import { runIndexTask } from '../../core/sqliteIndex/indexTask'
import { OpenIndex, tableSql } from '../../core/sqliteIndex/openIndex'
import { downloadPrivateJson, openServerIndex, saveIndexCopy } from '../../core/sqliteIndex/serverIndexFile'
import { loadSqlJs, type SqlDatabase, type SqlJsStatic } from '../../core/sqliteIndex/sqlJs'
import {
  allPaths,
  applyFilesUpdate,
  createFilesIndex,
  deletePathRows,
  type FilesIndexEntry,
  type FilesIndexRow,
  type FilesIndexUpdate,
} from './filesIndexRows'
import { DEFAULT_FILES_SEARCH_LIMIT, folderEntries, searchEntries, sharedEntries, type SharedEntry } from './filesIndexSearch'

const FILES_INDEX_FILE = 'files.db'
export const FILES_REFRESH_DELAY_MS = 2000
export const FETCH_FILES_INDEX_TIMEOUT_MS = 60000

const index = new OpenIndex('files')
const lastUpdate = ref(0)

/** True while the index is open. */
export const filesIndexReady = readonly(index.ready)

/** When the index last took an update from the server (ms; 0 before the first). */
export const filesIndexLastUpdate = readonly(lastUpdate)

/** Opening mark, error text, row count and the time of the last refresh. */
export const filesIndexStatus = readonly(index.status)

const hasFilesTable = (db: SqlDatabase) => tableSql(db, 'files') !== null

/**
 * Opens the index from the stored copy, else from the server's copy, and asks
 * for what changed since. Without either it answers false and lets the
 * program's answer build the index shortly.
 */
export async function openFilesIndex(): Promise<boolean> {
  const outcome = await openServerIndex(index, FILES_INDEX_FILE, hasFilesTable)
  if (outcome === 'stored' || outcome === 'downloaded') void updateFilesIndex()
  if (outcome === 'missing') scheduleFilesIndexRefresh()
  return outcome === 'open' || outcome === 'stored' || outcome === 'downloaded'
}

/** Closes the index and forgets its state, the pending refresh included (the stored copy stays). */
export function closeFilesIndex(): void {
  index.close()
}

/** Asks for the changes to every path the index holds (none when it holds nothing yet). */
export async function updateFilesIndex(): Promise<void> {
  let known: string[] = []
  if (index.db) {
    try {
      known = allPaths(index.db)
    } catch {
      // asking with no paths gets every entry again, which still mends the index
    }
  }
  await fetchFilesIndexUpdate(known)
}

/** The update with the rows of the file it names fetched in; unchanged when that file cannot be read. */
async function withAddedFile(update: FilesIndexUpdate): Promise<FilesIndexUpdate> {
  if (update.added || typeof update.addedFile !== 'string') return update
  const file = (await downloadPrivateJson(update.addedFile)) as FilesIndexUpdate | null | undefined
  if (file === null || typeof file !== 'object') return update
  return { added: file.added, deleted: file.deleted ?? update.deleted }
}

/** Writes the update into the open index, or into a new one when none is open; answers whether it changed anything. */
function applyUpdate(SQL: SqlJsStatic, update: FilesIndexUpdate): boolean {
  const added: FilesIndexRow[] = Array.isArray(update.added) ? update.added : []
  const deleted: unknown[] = Array.isArray(update.deleted) ? update.deleted : []
  index.status.lastRefresh = Date.now()
  if (added.length === 0 && deleted.length === 0) return false
  if (!index.db) index.adopt(createFilesIndex(SQL))
  applyFilesUpdate(index.db!, added, deleted)
  index.recount()
  lastUpdate.value = index.status.lastRefresh
  return true
}

/** Asks the "filesindex" program what changed against the known paths and applies it; every failure is swallowed. */
export async function fetchFilesIndexUpdate(knownPaths: string[] = []): Promise<void> {
  const generation = index.generation
  try {
    const param = {
      sessionid: getTARNELClient().getSessionId(),
      command: 'fetchFilesIndex',
      ...(knownPaths.length > 0 ? { knownPaths: knownPaths.join('|') } : {}),
    }
    const answer = await runIndexTask<FilesIndexUpdate>({
      programName: 'filesindex',
      param,
      payloadType: 'filesIndexData',
      timeoutMs: FETCH_FILES_INDEX_TIMEOUT_MS,
      timeoutText: 'fetchFilesIndex timeout',
      requireTaskRef: true,
    })
    const update = await withAddedFile(answer)
    const SQL = await loadSqlJs()
    // A closed index (the files view went away) takes no update.
    if (index.closedSince(generation)) return
    if (applyUpdate(SQL, update)) await saveFilesIndex()
  } catch {
    // the index stays as it was; the next change schedules another update
  }
}

/** Runs an update once changes in the files view have been quiet for a moment. */
export function scheduleFilesIndexRefresh(): void {
  index.schedule(() => void updateFilesIndex(), FILES_REFRESH_DELAY_MS)
}

/** Stores the open index as this user's copy; a failure is ignored. */
export async function saveFilesIndex(): Promise<void> {
  if (index.db) await saveIndexCopy(FILES_INDEX_FILE, index.db)
}

/** Drops a removed item from the index ("/" before the path is allowed) and stores the copy in the background. */
export function removeFromFilesIndex(path: string): void {
  if (!index.db) return
  try {
    deletePathRows(index.db, path.startsWith('/') ? path.slice(1) : path)
    index.recount()
    void saveFilesIndex()
  } catch {
    // the entry stays until the next update removes it
  }
}

/** Every file and folder whose words begin with the query's words. */
export function searchFilesIndex(query: string, limit = DEFAULT_FILES_SEARCH_LIMIT): FilesIndexEntry[] {
  if (!index.ready.value || query.trim() === '') return []
  return searchEntries(index.db, query, limit)
}

/** The entries of one folder (path without leading "/"; the empty text for the root). */
export function listFolderFromIndex(parentPath: string): FilesIndexEntry[] {
  return folderEntries(index.db, parentPath)
}

/** The user's items shared with others or through a public link. */
export function listMySharesFromIndex(): SharedEntry[] {
  return sharedEntries(index.db)
}

export function countFilesIndex(): number {
  return index.count()
}
