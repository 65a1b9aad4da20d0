// The incremental update of the mail index: what the page asks the server's
// search program for, and how the answered rows are written into the open
// database. Every value reaches SQL as a bound parameter.
import { deleteUidRows, integerUid, mapEntries, sinceUidParam, storedValue } from '../../core/sqliteIndex/mailboxRows'
import { placeholders, queryRows, type SqlDatabase, type SqlValue } from '../../core/sqliteIndex/sqlJs'
import { splitAttachmentNames } from './indexValues'

export interface IndexRow {
  uid?: unknown
  date?: unknown
  subject?: unknown
  sender?: unknown
  recipient?: unknown
  cc?: unknown
  body?: unknown
  attachments?: unknown
  attachment_content?: unknown
  flags?: unknown
  size?: unknown
  attachment_details?: { filename?: unknown; extension?: unknown; content?: unknown }[]
}

export interface IndexUpdate {
  added?: Record<string, IndexRow[]>
  deleted?: Record<string, unknown[]>
  addedFile?: string
}

export interface FetchIndexParam {
  sessionid: string
  command: 'fetchIndex'
  sinceUID: string
  knownUIDs: string
}

/** The highest and every known UID per mailbox, as the search program's fetchIndex command takes them. */
export function fetchIndexParam(db: SqlDatabase, sessionId: string): FetchIndexParam | null {
  const sinceUID = sinceUidParam(db, 'mail')
  if (sinceUID === null) return null
  const known = new Map<string, string[]>()
  for (const row of queryRows(db, "SELECT mailbox, CAST(uid AS INTEGER) AS uid FROM mail WHERE mailbox IS NOT NULL AND mailbox != ''")) {
    const mailbox = String(row.mailbox)
    if (!known.has(mailbox)) known.set(mailbox, [])
    known.get(mailbox)!.push(String(row.uid))
  }
  return {
    sessionid: sessionId,
    command: 'fetchIndex',
    sinceUID,
    knownUIDs: [...known].map(([mailbox, uids]) => `${mailbox}:${uids.join(',')}`).join('|'),
  }
}

/** Deletes the rows of one message (and their attachment rows); answers whether any existed. */
export function deleteMessageRows(db: SqlDatabase, mailbox: string, uid: number): boolean {
  if (!deleteUidRows(db, 'mail', mailbox, uid)) return false
  try {
    db.run('DELETE FROM attachments WHERE mailbox = ? AND uid = ?', [mailbox, uid])
  } catch {
    // an index without the attachments table has no attachment rows to remove
  }
  return true
}

const CREATE_ATTACHMENTS =
  'CREATE TABLE IF NOT EXISTS attachments (id INTEGER PRIMARY KEY AUTOINCREMENT, mailbox TEXT, uid INTEGER, filename TEXT, extension TEXT, content TEXT)'

function extensionOf(filename: string): string {
  const dot = filename.lastIndexOf('.')
  return dot < 0 ? '' : filename.slice(dot + 1).toLowerCase()
}

function writeAttachmentRows(db: SqlDatabase, mailbox: string, uid: number, row: IndexRow): void {
  db.run(CREATE_ATTACHMENTS)
  db.run('DELETE FROM attachments WHERE mailbox = ? AND uid = ?', [mailbox, uid])
  const insert = 'INSERT INTO attachments (mailbox, uid, filename, extension, content) VALUES (?, ?, ?, ?, ?)'
  if (Array.isArray(row.attachment_details)) {
    for (const detail of row.attachment_details) {
      db.run(insert, [mailbox, uid, storedValue(detail?.filename), storedValue(detail?.extension), storedValue(detail?.content)])
    }
    return
  }
  for (const name of splitAttachmentNames(typeof row.attachments === 'string' ? row.attachments : '')) {
    db.run(insert, [mailbox, uid, name, extensionOf(name), ''])
  }
}

interface MailColumns {
  flags: boolean
  size: boolean
}

function mailColumns(db: SqlDatabase): MailColumns {
  const sql = String(queryRows(db, "SELECT sql FROM sqlite_master WHERE name='mail'")[0]?.sql ?? '')
  return { flags: sql.includes('flags'), size: sql.includes('size') }
}

function writeMessageRow(db: SqlDatabase, columns: MailColumns, mailbox: string, uid: number, row: IndexRow): void {
  deleteMessageRows(db, mailbox, uid)
  const values: SqlValue[] = [
    mailbox,
    String(uid),
    storedValue(row.date),
    storedValue(row.subject),
    storedValue(row.sender),
    storedValue(row.recipient),
    storedValue(row.cc),
    storedValue(row.body),
    storedValue(row.attachments),
    storedValue(row.attachment_content),
  ]
  if (columns.flags) {
    values.push(storedValue(row.flags))
    if (columns.size) values.push(row.size === null || row.size === undefined ? '0' : String(row.size))
  }
  db.run(`INSERT INTO mail VALUES (${placeholders(values.length)})`, values)
  try {
    writeAttachmentRows(db, mailbox, uid, row)
  } catch {
    // the message row stands; only its attachment search is poorer
  }
}

/**
 * Writes the update into the database: added rows replace the message's old
 * ones, deleted UIDs lose theirs. A row that cannot be written is skipped.
 * Answers how many messages were added or removed.
 */
export function applyIndexUpdate(db: SqlDatabase, added: IndexUpdate['added'], deleted: IndexUpdate['deleted']): number {
  const columns = mailColumns(db)
  db.run('DELETE FROM mail WHERE rowid IN (SELECT rowid FROM mail WHERE mailbox IS NULL)')
  let changed = 0
  for (const [mailbox, rows] of mapEntries(added)) {
    if (!Array.isArray(rows)) continue
    for (const row of rows) {
      const uid = integerUid(row?.uid)
      if (uid === null) continue
      try {
        writeMessageRow(db, columns, mailbox, uid, row)
        changed++
      } catch {
        // the next row may still be written
      }
    }
  }
  for (const [mailbox, uids] of mapEntries(deleted)) {
    if (!Array.isArray(uids)) continue
    for (const value of uids) {
      const uid = integerUid(value)
      if (uid !== null && deleteMessageRows(db, mailbox, uid)) changed++
    }
  }
  return changed
}
