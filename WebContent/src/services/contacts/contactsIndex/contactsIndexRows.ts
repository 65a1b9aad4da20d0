// The rows of the contacts index: the 18 columns of the server's table in
// their order, how an answered row is written, and how a stored row reads.
// Every value reaches SQL as a bound parameter.
import { deleteUidRows, integerUid, mapEntries, storedValue } from '../../core/sqliteIndex/mailboxRows'
import { placeholders, queryRows, type SqlDatabase, type SqlValue } from '../../core/sqliteIndex/sqlJs'

/** The table's columns in order; rows are inserted by position. */
export const CONTACTS_COLUMNS = [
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
] as const

export interface ContactsIndexRow {
  mailbox: string
  uid: number
  date: number
  type: string
  fullName: string
  firstName: string
  lastName: string
  /** Addresses joined by ", ". */
  emails: string
  /** Numbers joined by ", ". */
  phones: string
  organization: string
  department: string
  title: string
  /** Formatted addresses joined by "; ". */
  addresses: string
  notes: string
  birthday: string
  website: string
  /** "Name <email>" texts joined by ", ". */
  members: string
  flags: string
}

/** A row as the server's task answers it: the columns but the mailbox, any of them missing. */
export type AddedContactRow = Partial<Record<(typeof CONTACTS_COLUMNS)[number], unknown>>

export interface ContactsIndexUpdate {
  added?: Record<string, AddedContactRow[]>
  deleted?: Record<string, unknown[]>
}

const text = (value: SqlValue | undefined) => (value === null || value === undefined ? '' : String(value))

export function toContactsIndexRow(row: Record<string, SqlValue>): ContactsIndexRow {
  const entry = Object.fromEntries(CONTACTS_COLUMNS.map((column) => [column, text(row[column])])) as Record<string, string>
  return {
    ...(entry as unknown as ContactsIndexRow),
    uid: Number(row.uid) || 0,
    date: Number(row.date) || 0,
    type: entry.type || 'person',
  }
}

function insertContactRow(db: SqlDatabase, mailbox: string, uid: number, row: AddedContactRow): void {
  const values = CONTACTS_COLUMNS.map((column): SqlValue => {
    if (column === 'mailbox') return mailbox
    if (column === 'uid') return String(uid)
    if (column === 'type') return storedValue(row.type) || 'person'
    return storedValue(row[column])
  })
  db.run(`INSERT INTO contacts VALUES (${placeholders(values.length)})`, values)
}

/**
 * Writes the update: an added row replaces the contact's old rows (a changed
 * contact comes back under its known UID), a deleted UID loses them. A row
 * that cannot be written is skipped. Answers how many contacts changed.
 */
export function applyContactsUpdate(db: SqlDatabase, update: ContactsIndexUpdate): number {
  let changed = 0
  for (const [mailbox, rows] of mapEntries(update.added)) {
    if (!Array.isArray(rows)) continue
    for (const row of rows) {
      const uid = integerUid(row?.uid)
      if (uid === null) continue
      try {
        deleteUidRows(db, 'contacts', mailbox, uid)
        insertContactRow(db, mailbox, uid, row)
        changed++
      } catch {
        // the next row may still be written
      }
    }
  }
  for (const [mailbox, uids] of mapEntries(update.deleted)) {
    if (!Array.isArray(uids)) continue
    for (const value of uids) {
      const uid = integerUid(value)
      try {
        if (uid !== null && deleteUidRows(db, 'contacts', mailbox, uid)) changed++
      } catch {
        // the contact stays until a later refresh removes it
      }
    }
  }
  return changed
}

export function contactRowsOf(db: SqlDatabase, mailbox: string, limit: number): ContactsIndexRow[] {
  return queryRows(db, `SELECT ${CONTACTS_COLUMNS.join(', ')} FROM contacts WHERE mailbox = ? ORDER BY fullName ASC LIMIT ?`, [mailbox, limit]).map(
    toContactsIndexRow,
  )
}
