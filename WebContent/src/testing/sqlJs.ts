// sql.js for tests: the package's Node build with its WebAssembly file from
// node_modules, in place of the script the page loads beside its own.
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'
import type { SqlDatabase, SqlJsStatic, SqlValue } from '../services/core/sqliteIndex/sqlJs'

const require = createRequire(import.meta.url)
const initSqlJs = require('sql.js') as (config: { locateFile: (file: string) => string }) => Promise<SqlJsStatic>
const distDir = dirname(require.resolve('sql.js'))

let loaded: Promise<SqlJsStatic> | null = null

export function sqlJsForTests(): Promise<SqlJsStatic> {
  loaded ??= initSqlJs({ locateFile: (file) => join(distDir, file) })
  return loaded
}

type SqlJsModule = typeof import('../services/core/sqliteIndex/sqlJs')

/**
 * The page's sql.js module with the library loaded from node_modules, for
 * `vi.mock('…/sqliteIndex/sqlJs', async (original) => (await import('…/testing/sqlJs')).withTestSqlJs(original))`.
 */
export async function withTestSqlJs(importOriginal: () => Promise<unknown>): Promise<SqlJsModule> {
  const original = (await importOriginal()) as SqlJsModule
  return { ...original, loadSqlJs: sqlJsForTests }
}

export interface MailRowSpec {
  mailbox: string | null
  uid: number | string
  date?: SqlValue
  subject?: string
  sender?: string
  recipient?: string
  cc?: string
  body?: string
  attachments?: string
  attachment_content?: string
  flags?: string
  size?: number | string
}

export interface MailDbSpec {
  rows?: MailRowSpec[]
  /** Leaves out the columns a newer server adds. */
  withoutSize?: boolean
  /** The attachments table: absent, without its content column, or full (default). */
  attachmentsTable?: 'none' | 'withoutContent' | 'full'
  attachmentRows?: { mailbox: string; uid: number; filename: string; extension: string; content?: string }[]
}

/** A mail.db as the server builds it, as bytes. */
export async function buildMailDb(spec: MailDbSpec = {}): Promise<Uint8Array> {
  const SQL = await sqlJsForTests()
  const db: SqlDatabase = new SQL.Database()
  const columns = ['mailbox', 'uid', 'date', 'subject', 'sender', 'recipient', 'cc', 'body', 'attachments', 'attachment_content', 'flags']
  if (!spec.withoutSize) columns.push('size')
  db.run(`CREATE VIRTUAL TABLE mail USING fts4(${columns.join(', ')})`)
  const table = spec.attachmentsTable ?? 'full'
  if (table !== 'none') {
    db.run(
      `CREATE TABLE attachments (id INTEGER PRIMARY KEY AUTOINCREMENT, mailbox TEXT, uid INTEGER, filename TEXT, extension TEXT${table === 'full' ? ', content TEXT' : ''})`,
    )
  }
  for (const row of spec.rows ?? []) {
    const values: SqlValue[] = columns.map((column) => {
      const value = (row as unknown as Record<string, SqlValue | undefined>)[column]
      if (column === 'mailbox') return value ?? null
      return value === undefined ? '' : column === 'uid' ? String(value) : value
    })
    db.run(`INSERT INTO mail VALUES (${columns.map(() => '?').join(', ')})`, values)
  }
  for (const row of table === 'none' ? [] : (spec.attachmentRows ?? [])) {
    db.run(
      table === 'full'
        ? 'INSERT INTO attachments (mailbox, uid, filename, extension, content) VALUES (?, ?, ?, ?, ?)'
        : 'INSERT INTO attachments (mailbox, uid, filename, extension) VALUES (?, ?, ?, ?)',
      table === 'full' ? [row.mailbox, row.uid, row.filename, row.extension, row.content ?? ''] : [row.mailbox, row.uid, row.filename, row.extension],
    )
  }
  const bytes = db.export()
  db.close()
  return bytes
}
