// Reading the files index: searching all files by words, listing a folder,
// and the user's shared items. Reads never fail: they answer no entries.
import { matchTerms, tokenizeQuery } from '../../core/sqliteIndex/ftsQuery'
import { queryRows, type SqlDatabase } from '../../core/sqliteIndex/sqlJs'
import { FILES_COLUMN_LIST, toFilesIndexEntry, type FileAclEntry, type FilesIndexEntry } from './filesIndexRows'

export const DEFAULT_FILES_SEARCH_LIMIT = 200

function entries(db: SqlDatabase | null, sql: string, values: (string | number)[]): FilesIndexEntry[] {
  if (!db) return []
  try {
    return queryRows(db, sql, values).map(toFilesIndexEntry)
  } catch {
    return []
  }
}

/** The entries whose words begin with every word of the query, at most `limit`, in the index's order. */
export function searchEntries(db: SqlDatabase | null, query: string, limit: number): FilesIndexEntry[] {
  // Each word becomes a prefix term; what the match syntax would read into a word is left out.
  const terms = matchTerms(tokenizeQuery(query))
  if (terms.length === 0) return []
  const match = terms.map((term) => term + '*').join(' ')
  return entries(db, `SELECT ${FILES_COLUMN_LIST} FROM files WHERE files MATCH ? LIMIT ?`, [match, limit])
}

/** The entries directly inside a folder (no leading "/"; the empty text for the root), folders first, then by name. */
export function folderEntries(db: SqlDatabase | null, parentPath: string): FilesIndexEntry[] {
  return entries(db, `SELECT ${FILES_COLUMN_LIST} FROM files WHERE parent_path = ?`, [parentPath]).sort(
    (a, b) => Number(b.isDirectory) - Number(a.isDirectory) || a.name.localeCompare(b.name),
  )
}

export interface SharedEntry {
  path: string
  name: string
  isDirectory: boolean
  acl: FileAclEntry[]
  accessKey: string
  parentPath: string
}

/** Items shared with other users or through a public link, by path. */
export function sharedEntries(db: SqlDatabase | null): SharedEntry[] {
  const shares = new Map<string, SharedEntry>()
  const take = ({ path, name, isDirectory, acl, accessKey, parentPath }: FilesIndexEntry) => {
    const known = shares.get(path)
    if (known) known.accessKey = accessKey
    else shares.set(path, { path, name, isDirectory, acl, accessKey, parentPath })
  }
  entries(db, `SELECT ${FILES_COLUMN_LIST} FROM files WHERE acl != '[]' ORDER BY path`, []).forEach(take)
  entries(db, `SELECT ${FILES_COLUMN_LIST} FROM files WHERE access_key != '' ORDER BY path`, []).forEach(take)
  return [...shares.values()].sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))
}
