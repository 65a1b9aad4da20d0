// The contacts.db and files.db files as the server builds them, for tests.
import { readIndexFile } from '../services/core/sqliteIndex/indexFileStore'
import { queryRows, type SqlValue } from '../services/core/sqliteIndex/sqlJs'
import { sqlJsForTests } from './sqlJs'

const CONTACT_COLUMNS = [
  'mailbox',
  'uid',
  'date',
  'type',
  'fullName',
  'firstName',
  'lastName',
  'emails',
  'phones',
  'organization',
  'department',
  'title',
  'addresses',
  'notes',
  'birthday',
  'website',
  'members',
  'flags',
]

const FILE_COLUMNS = [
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
]

type Row = Record<string, SqlValue | undefined>

async function buildDb(create: string | null, table: string, columns: string[], rows: Row[]): Promise<Uint8Array> {
  const SQL = await sqlJsForTests()
  const db = new SQL.Database()
  db.run(create ?? `CREATE VIRTUAL TABLE ${table} USING fts4(${columns.join(', ')})`)
  for (const row of rows) {
    db.run(
      `INSERT INTO ${table} VALUES (${columns.map(() => '?').join(', ')})`,
      columns.map((column) => row[column] ?? ''),
    )
  }
  const bytes = db.export()
  db.close()
  return bytes
}

/** A contacts.db with the given rows (missing columns empty); `withoutTable` gives a file of another shape. */
export function buildContactsDb(rows: Row[] = [], { withoutTable = false } = {}): Promise<Uint8Array> {
  if (withoutTable) return buildDb('CREATE TABLE other (x TEXT)', 'other', ['x'], [])
  return buildDb(`CREATE TABLE contacts (${CONTACT_COLUMNS.join(', ')})`, 'contacts', CONTACT_COLUMNS, rows)
}

/** A files.db with the given rows (missing columns empty); `withoutTable` gives a file of another shape. */
export function buildFilesDb(rows: Row[] = [], { withoutTable = false } = {}): Promise<Uint8Array> {
  if (withoutTable) return buildDb('CREATE TABLE other (x TEXT)', 'other', ['x'], [])
  return buildDb(null, 'files', FILE_COLUMNS, rows)
}

/** The rows of `sql` over the copy the page stored under `key` in the browser database. */
export async function storedCopyRows(key: string, sql: string): Promise<Record<string, SqlValue>[]> {
  const SQL = await sqlJsForTests()
  const stored = new SQL.Database((await readIndexFile(key))!)
  try {
    return queryRows(stored, sql)
  } finally {
    stored.close()
  }
}
