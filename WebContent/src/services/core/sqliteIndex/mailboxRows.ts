// Rows addressed by mailbox and message UID, as the mail and contacts indexes
// keep them (the UID stored as text, compared as an integer), and the values
// the server's task answers for them. Every value is bound, never spliced in;
// table names are the callers' own constants.
import { queryRows, type SqlDatabase, type SqlValue } from './sqlJs'

/** A UID as the index compares it; null when the value is no whole number. */
export function integerUid(value: unknown): number | null {
  const uid = typeof value === 'number' ? value : typeof value === 'string' && /^\s*\d+\s*$/.test(value) ? Number(value) : NaN
  return Number.isSafeInteger(uid) ? uid : null
}

/** A value as the index stores it: the empty text when absent, numbers as they are, anything else as text. */
export function storedValue(value: unknown): SqlValue {
  if (value === null || value === undefined) return ''
  return typeof value === 'number' ? value : String(value)
}

/** The entries of a map the server answered; nothing for anything that is no object. */
export const mapEntries = <T>(map: Record<string, T> | undefined): [string, T][] =>
  map !== null && typeof map === 'object' ? Object.entries(map) : []

/** Deletes every row of one message or contact; answers whether any existed. */
export function deleteUidRows(db: SqlDatabase, table: string, mailbox: string, uid: number): boolean {
  const rows = queryRows(db, `SELECT rowid FROM ${table} WHERE mailbox = ? AND CAST(uid AS INTEGER) = ?`, [mailbox, uid])
  for (const row of rows) db.run(`DELETE FROM ${table} WHERE rowid = ?`, [row.rowid as number])
  return rows.length > 0
}

/** "mailbox:highest UID" per mailbox joined by "|", or null when the index knows no mailbox. */
export function sinceUidParam(db: SqlDatabase, table: string): string | null {
  const rows = queryRows(
    db,
    `SELECT mailbox, MAX(CAST(uid AS INTEGER)) AS max_uid FROM ${table} WHERE mailbox IS NOT NULL AND mailbox != '' GROUP BY mailbox`,
  )
  if (rows.length === 0) return null
  return rows.map((row) => `${row.mailbox}:${row.max_uid}`).join('|')
}
