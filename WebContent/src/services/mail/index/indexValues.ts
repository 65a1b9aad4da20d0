// How the server's mail index writes its values, and the result record every
// index search answers.
import type { SqlValue } from '../../core/sqliteIndex/sqlJs'

export interface IndexResult {
  uid: string
  mailbox: string
  from: string
  to: string
  cc: string
  subject: string
  date: Date | null
  size: number
  flags: string[]
  read: boolean
  flagged: boolean
  hasAttachment: boolean
  labels: string[]
}

const MASK_LETTERS: [number, string, string][] = [
  [0, 'S', 'Seen'],
  [1, 'A', 'Answered'],
  [2, 'F', 'Flagged'],
  [3, 'T', 'Draft'],
]
const MASK_MIN_LENGTH = 20

/** Flag names from a list separated by blanks or commas, or from the server's letter mask. */
export function parseIndexFlags(text: string): string[] {
  if (!text) return []
  if (text.length >= MASK_MIN_LENGTH && !/[ ,]/.test(text)) {
    return MASK_LETTERS.filter(([at, letter]) => text[at] === letter).map(([, , name]) => name)
  }
  return text.split(/[ ,]+/).filter((name) => name !== '')
}

const EARLIEST_SECONDS = 946684800 // 2000-01-01
const LATEST_SECONDS = 4102444800 // 2100-01-01

/** A date from Unix seconds (a number or a text that begins with digits) or a date text; else null. */
export function parseIndexDate(value: unknown): Date | null {
  if (value === null || value === undefined || value === '') return null
  let seconds: number | null = null
  if (typeof value === 'number') seconds = Math.trunc(value)
  else if (typeof value === 'string' && /^\d/.test(value)) seconds = parseInt(value, 10)
  if (seconds !== null) {
    if (!(seconds > EARLIEST_SECONDS && seconds < LATEST_SECONDS)) return null
    return new Date(seconds * 1000)
  }
  if (typeof value !== 'string' || value.length <= 4) return null
  const date = new Date(value)
  return !isNaN(date.getTime()) && date.getFullYear() >= 2000 ? date : null
}

/** Attachment names as the index lists them, separated by "," or ";". */
export function splitAttachmentNames(text: string): string[] {
  return text
    .split(/[,;]/)
    .map((name) => name.trim())
    .filter((name) => name !== '')
}

const text = (value: SqlValue | undefined) => (value === null || value === undefined ? '' : String(value))

export function toIndexResult(row: Record<string, SqlValue>): IndexResult {
  const flags = parseIndexFlags(text(row.flags))
  return {
    uid: text(row.uid),
    mailbox: text(row.mailbox),
    from: text(row.sender),
    to: text(row.recipient),
    cc: text(row.cc),
    subject: text(row.subject) || '(No Subject)',
    date: parseIndexDate(row.date),
    size: Number(row.size) || 0,
    flags,
    read: flags.includes('Seen'),
    flagged: flags.includes('Flagged'),
    hasAttachment: flags.includes('$HasAttachment') || text(row.attachments).trim() !== '',
    labels: flags.filter((flag) => flag.startsWith('$Label')),
  }
}
