// The rows of the files index: the eleven text columns of the full-text table
// `files` in their order, how an entry reads, and how the server's update is
// written. Every value reaches SQL as a bound parameter.
import { placeholders, queryRows, type SqlDatabase, type SqlJsStatic, type SqlValue } from '../../core/sqliteIndex/sqlJs'

export const FILES_COLUMNS = [
  'path',
  'name',
  'extension',
  'is_directory',
  'size',
  'date_modified',
  'date_created',
  'acl',
  'access_key',
  'content_keywords',
  'parent_path',
] as const

type FilesColumn = (typeof FILES_COLUMNS)[number]

export const FILES_COLUMN_LIST = FILES_COLUMNS.join(', ')

export interface FileAclEntry {
  identity: string
  rights: string
}

export interface FilesIndexEntry {
  /** No leading "/". */
  path: string
  name: string
  extension: string
  isDirectory: boolean
  /** Bytes; 0 when unreadable. */
  size: number
  dateModified: string
  dateCreated: string
  acl: FileAclEntry[]
  /** The public-link key, or the empty text. */
  accessKey: string
  contentKeywords: string
  /** No leading "/"; the empty text for the root. */
  parentPath: string
}

/** A row as the server's task answers it: the columns as keys, any of them missing. */
export type FilesIndexRow = Partial<Record<FilesColumn, unknown>>

export interface FilesIndexUpdate {
  added?: FilesIndexRow[]
  deleted?: unknown[]
  /** A file below "private/" that holds {added, deleted} when the answer carries no `added`. */
  addedFile?: unknown
}

const text = (value: SqlValue | undefined) => (value === null || value === undefined ? '' : String(value))

/** The access list of an entry; an empty list for "[]" or anything that is no JSON list. */
export function parseAcl(value: string): FileAclEntry[] {
  let parsed: unknown
  try {
    parsed = JSON.parse(value)
  } catch {
    return []
  }
  if (!Array.isArray(parsed)) return []
  return parsed
    .filter((entry): entry is Record<string, unknown> => entry !== null && typeof entry === 'object')
    .map((entry) => ({ identity: String(entry.identity ?? ''), rights: String(entry.rights ?? '') }))
}

export function toFilesIndexEntry(row: Record<string, SqlValue>): FilesIndexEntry {
  return {
    path: text(row.path),
    name: text(row.name),
    extension: text(row.extension),
    isDirectory: text(row.is_directory) === '1',
    size: Number(text(row.size)) || 0,
    dateModified: text(row.date_modified),
    dateCreated: text(row.date_created),
    acl: parseAcl(text(row.acl)),
    accessKey: text(row.access_key),
    contentKeywords: text(row.content_keywords),
    parentPath: text(row.parent_path),
  }
}

export function createFilesIndex(SQL: SqlJsStatic): SqlDatabase {
  const db = new SQL.Database()
  db.run(`CREATE VIRTUAL TABLE IF NOT EXISTS files USING fts4(${FILES_COLUMN_LIST})`)
  return db
}

const DEFAULTS: Partial<Record<FilesColumn, string>> = { is_directory: '0', size: '0', acl: '[]' }

/** A value as the index stores it: text, with lists and objects (an access list) as their JSON. */
function storedText(column: FilesColumn, value: unknown): string {
  if (value === null || value === undefined) return DEFAULTS[column] ?? ''
  return typeof value === 'object' ? JSON.stringify(value) : String(value)
}

export function deletePathRows(db: SqlDatabase, path: string): void {
  db.run('DELETE FROM files WHERE path = ?', [path])
}

/**
 * Writes the update: deleted paths lose their rows, an added row replaces the
 * rows of its path. A row without a path, or one that cannot be written, is
 * skipped.
 */
export function applyFilesUpdate(db: SqlDatabase, added: FilesIndexRow[], deleted: unknown[]): void {
  for (const path of deleted) {
    if (typeof path !== 'string') continue
    try {
      deletePathRows(db, path)
    } catch {
      // the entry stays until a later update removes it
    }
  }
  for (const row of added) {
    if (row === null || typeof row !== 'object' || typeof row.path !== 'string' || row.path === '') continue
    try {
      deletePathRows(db, row.path)
      const values = FILES_COLUMNS.map((column) => storedText(column, row[column]))
      db.run(`INSERT INTO files (${FILES_COLUMN_LIST}) VALUES (${placeholders(values.length)})`, values)
    } catch {
      // the next row may still be written
    }
  }
}

export function allPaths(db: SqlDatabase): string[] {
  return queryRows(db, 'SELECT path FROM files').map((row) => text(row.path))
}
