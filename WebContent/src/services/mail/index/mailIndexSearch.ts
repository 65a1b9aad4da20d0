// Searches of the open mail index: by words (optionally in one field), by
// attachment type or content, by flag, and by the read/flagged/attachment
// filters. Searches never fail: they answer what they found before a failure.
import { placeholders, queryRows, type SqlDatabase, type SqlValue } from '../../core/sqliteIndex/sqlJs'
import { matchTerms, tokenizeQuery } from '../../core/sqliteIndex/ftsQuery'
import { tableSql } from '../../core/sqliteIndex/openIndex'
import { splitAttachmentNames, toIndexResult, type IndexResult } from './indexValues'
import { contentSearch, indexState } from './mailIndexState'

export const DEFAULT_SEARCH_LIMIT = 500
const ALL_MAIL = '$AllMail'

const RESULT_COLUMNS = 'mailbox, uid, date, subject, sender, recipient, cc, attachments, flags, size'

/** The column each search field names in a full-text match. */
const FIELD_COLUMNS: Record<string, string> = { Subject: 'subject', From: 'sender', To: 'recipient', Body: 'body' }

export interface SearchOptions {
  limit?: number
  field?: string
  mailboxes?: string[]
}

interface MailboxFilter {
  sql: string
  values: SqlValue[]
}

/** " AND mailbox IN (…)" for the given mailboxes; nothing for none or for all mail. */
function mailboxFilter(mailboxes: string[] | undefined): MailboxFilter {
  if (!mailboxes || mailboxes.length === 0 || mailboxes.includes(ALL_MAIL)) return { sql: '', values: [] }
  return { sql: ` AND mailbox IN (${placeholders(mailboxes.length)})`, values: mailboxes }
}

/** A LIKE pattern that finds the text itself anywhere, its "%" and "_" taken literally (ESCAPE '\\'). */
function containing(text: string): string {
  return '%' + text.replace(/[\\%_]/g, '\\$&') + '%'
}

/** Collects results from a producer; a failure ends the search with what it had. */
function collect(produce: (results: IndexResult[]) => void): IndexResult[] {
  const results: IndexResult[] = []
  try {
    produce(results)
  } catch {
    // what was found so far is the answer
  }
  return results
}

function matchRows(db: SqlDatabase, match: string, filter: MailboxFilter, limit: number): Record<string, SqlValue>[] {
  return queryRows(db, `SELECT ${RESULT_COLUMNS} FROM mail WHERE mail MATCH ?${filter.sql} ORDER BY date DESC LIMIT ?`, [
    match,
    ...filter.values,
    limit,
  ])
}

function messageRow(db: SqlDatabase, mailbox: string, uid: number | string): Record<string, SqlValue> | undefined {
  return queryRows(db, `SELECT ${RESULT_COLUMNS} FROM mail WHERE mailbox = ? AND CAST(uid AS INTEGER) = ?`, [mailbox, Number(uid)])[0]
}

const pairKey = (mailbox: unknown, uid: unknown) => `${mailbox}:${uid}`

function searchAttachmentNames(db: SqlDatabase, words: string[], filter: MailboxFilter, limit: number, results: IndexResult[]): void {
  const extensions = words.map((word) => word.toLowerCase())
  const pairs: { mailbox: string; uid: number }[] = []
  if (tableSql(db, 'attachments') !== null) {
    const rows = queryRows(db, `SELECT DISTINCT mailbox, uid FROM attachments WHERE extension IN (${placeholders(extensions.length)})${filter.sql}`, [
      ...extensions,
      ...filter.values,
    ])
    for (const row of rows) pairs.push({ mailbox: String(row.mailbox), uid: Number(row.uid) })
  }
  const pairKeys = new Set(pairs.map((pair) => pairKey(pair.mailbox, pair.uid)))
  const kept = new Set<string>()
  const match = matchTerms(words)
    .map((term) => 'attachments:' + term)
    .join(' OR ')
  for (const row of match ? matchRows(db, match, filter, limit) : []) {
    const key = pairKey(row.mailbox, Number(row.uid))
    if (kept.has(key)) continue
    const names = splitAttachmentNames(String(row.attachments ?? '')).map((name) => name.toLowerCase())
    const named = names.some((name) => extensions.some((extension) => name.endsWith('.' + extension)))
    if (!pairKeys.has(key) && !named) continue
    kept.add(key)
    results.push(toIndexResult(row))
  }
  for (const pair of pairs) {
    if (results.length >= limit) break
    const key = pairKey(pair.mailbox, pair.uid)
    if (kept.has(key)) continue
    const row = messageRow(db, pair.mailbox, pair.uid)
    if (!row) continue
    kept.add(key)
    results.push(toIndexResult(row))
  }
}

function searchAttachmentContent(
  db: SqlDatabase,
  query: string,
  words: string[],
  filter: MailboxFilter,
  limit: number,
  results: IndexResult[],
): void {
  contentSearch.matches = new Map()
  if (!(tableSql(db, 'attachments') ?? '').includes('content')) {
    const match = matchTerms(words)
      .map((term) => 'attachment_content:' + term)
      .join(' ')
    if (match) for (const row of matchRows(db, match, filter, limit)) results.push(toIndexResult(row))
    return
  }
  const messages: { mailbox: string; uid: number }[] = []
  const rows = queryRows(db, `SELECT mailbox, uid, filename FROM attachments WHERE content LIKE ? ESCAPE '\\'${filter.sql}`, [
    containing(query.toLowerCase()),
    ...filter.values,
  ])
  for (const row of rows) {
    const key = pairKey(row.mailbox, row.uid)
    let names = contentSearch.matches.get(key)
    if (!names) {
      names = []
      contentSearch.matches.set(key, names)
      messages.push({ mailbox: String(row.mailbox), uid: Number(row.uid) })
    }
    names.push(String(row.filename ?? ''))
  }
  for (const message of messages.slice(0, limit)) {
    const row = messageRow(db, message.mailbox, message.uid)
    if (row) results.push(toIndexResult(row))
  }
}

export function searchMailIndex(query: string, options: SearchOptions = {}): IndexResult[] {
  const db = indexState.db
  const words = tokenizeQuery(query)
  if (!db || words.length === 0) return []
  const { limit = DEFAULT_SEARCH_LIMIT, field = '' } = options
  const filter = mailboxFilter(options.mailboxes)
  return collect((results) => {
    if (field === 'AttachmentName') return searchAttachmentNames(db, words, filter, limit, results)
    if (field === 'Attachment') return searchAttachmentContent(db, query, words, filter, limit, results)
    const column = FIELD_COLUMNS[field]
    const match = matchTerms(words)
      .map((term) => (column ? `${column}:${term}` : term))
      .join(' ')
    if (match) for (const row of matchRows(db, match, filter, limit)) results.push(toIndexResult(row))
  })
}

function filteredRows(condition: string, values: SqlValue[], mailboxes: string[] | undefined): IndexResult[] {
  const db = indexState.db
  if (!db) return []
  const filter = mailboxFilter(mailboxes)
  return collect((results) => {
    const rows = queryRows(db, `SELECT ${RESULT_COLUMNS} FROM mail WHERE ${condition}${filter.sql} ORDER BY date DESC LIMIT ?`, [
      ...values,
      ...filter.values,
      DEFAULT_SEARCH_LIMIT,
    ])
    for (const row of rows) results.push(toIndexResult(row))
  })
}

export function searchMailIndexByFlag(flag: string, mailboxes?: string[]): IndexResult[] {
  return filteredRows("flags LIKE ? ESCAPE '\\'", [containing(flag)], mailboxes)
}

export interface IndexFilters {
  unread?: boolean
  flagged?: boolean
  hasAttachment?: boolean
}

export function filterMailIndex(filters: IndexFilters, mailboxes?: string[]): IndexResult[] {
  const conditions: string[] = []
  if (filters.unread) conditions.push("flags NOT LIKE '%Seen%'")
  if (filters.flagged) conditions.push("flags LIKE '%Flagged%'")
  if (filters.hasAttachment) conditions.push("(flags LIKE '%$HasAttachment%' OR attachments != '')")
  if (conditions.length === 0) return []
  return filteredRows(conditions.join(' AND '), [], mailboxes)
}

/** The attachment files whose content matched the last content search, by mailbox + ":" + UID. */
export function getAttachmentContentMatches(): Map<string, string[]> {
  return contentSearch.matches
}
