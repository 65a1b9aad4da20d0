// Address-book CSV exports (the Outlook column names) turned into contact
// forms. Rows that give no usable contact are skipped and counted, never
// written as blank contacts.
import { normalizePhone, parseCsvText } from '../core/engine/contacts'
import type { ContactForm, FormAddress, TypedValue } from './contactRecords'

export type CsvRecord = Record<string, string>

export interface CsvPreview {
  /** Each usable row's contact with the row's number in the file (the header is row 1). */
  contacts: { row: number; form: ContactForm }[]
  /** The numbers of the rows that give no contact. */
  skippedRows: number[]
}

/**
 * The file's text. Exports come as UTF-8 (often with a byte-order mark) or in
 * the Windows code page; bytes that are not UTF-8 are read as the latter
 * rather than turned into replacement characters.
 */
export function decodeCsvBytes(bytes: Uint8Array): string {
  let text: string
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes)
  } catch {
    text = new TextDecoder('windows-1252').decode(bytes)
  }
  return text.replace(/^\uFEFF/, '')
}

/** The records of a CSV text: the first row names the columns; blank rows are left out. */
export function parseCsvRecords(text: string): { row: number; record: CsvRecord }[] {
  const rows = parseCsvText(text.replace(/^\uFEFF/, ''))
  const header = rows[0]
  if (!header) return []
  const records: { row: number; record: CsvRecord }[] = []
  rows.slice(1).forEach((cells, index) => {
    if (!cells || cells.every((cell) => !cell.trim())) return
    const record: CsvRecord = {}
    header.forEach((name, column) => {
      if (name) record[name] = cells[column] ?? ''
    })
    records.push({ row: index + 2, record })
  })
  return records
}

const LEADING_EMOJI = /^[\u{1F300}-\u{1F9FF}\u{2600}-\u{26FF}\u{2700}-\u{27BF}\u{1F600}-\u{1F64F}\u{1F680}-\u{1F6FF}\u{1F1E0}-\u{1F1FF}]+/u

export function stripLeadingEmoji(text: string): string {
  return text.replace(LEADING_EMOJI, '').trim()
}

const EMAIL_COLUMNS: [string, string][] = [
  ['E-mail Address', 'work'],
  ['E-mail 2 Address', 'home'],
  ['E-mail 3 Address', 'other'],
]

const PHONE_COLUMNS: [string, string][] = [
  ['Mobile Phone', 'cell'],
  ['Primary Phone', 'work'],
  ['Home Phone', 'home'],
  ['Home Phone 2', 'home'],
  ['Business Phone', 'work'],
  ['Business Phone 2', 'work'],
  ['Other Phone', 'other'],
  ['Car Phone', 'car'],
  ['Pager', 'pager'],
  ['Home Fax', 'fax'],
  ['Business Fax', 'fax'],
  ["Assistant's Phone", 'work'],
]

function addressFrom(record: CsvRecord, prefix: 'Home' | 'Business', type: string): FormAddress | null {
  const cell = (name: string) => (record[prefix + ' ' + name] ?? '').trim()
  const streets = [cell('Street'), cell('Street 2'), cell('Street 3')].filter(Boolean)
  if (streets.length === 0 && !cell('City') && !cell('Postal Code')) return null
  return {
    type,
    street: streets.join(', '),
    pobox: cell('Address PO Box'),
    city: cell('City'),
    state: cell('State'),
    zip: cell('Postal Code'),
    country: cell('Country'),
  }
}

const PHONE_NOTE_LINE = /^\s*telefon\s*\([^)]*\)\s*:\s*\+?[\d\s()-]+\s*$/i

function cleanNotes(notes: string): string {
  return notes
    .split('\n')
    .filter((line) => !PHONE_NOTE_LINE.test(line) && !line.startsWith('Hinzugefügt von WhatsApp'))
    .join('\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim()
}

function readBirthday(text: string): string {
  const match = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text.trim())
  return match ? match[3] + '-' + match[2]!.padStart(2, '0') + '-' + match[1]!.padStart(2, '0') : ''
}

/** One record as a contact form; null when it gives no contact worth writing. */
export function csvRowToContact(record: CsvRecord): ContactForm | null {
  const cell = (name: string) => (record[name] ?? '').trim()
  const firstName = stripLeadingEmoji(cell('First Name'))
  const lastName = stripLeadingEmoji(cell('Last Name'))
  let displayName = firstName || lastName ? [firstName, cell('Middle Name'), lastName].filter(Boolean).join(' ') : ''
  const emails: TypedValue[] = EMAIL_COLUMNS.map(([column, type]) => ({ type, value: cell(column) })).filter((entry) => entry.value)
  const phones: TypedValue[] = PHONE_COLUMNS.map(([column, type]) => ({ type, value: cell(column) ? normalizePhone(cell(column)) : '' })).filter(
    (entry) => entry.value,
  )
  if (!displayName && emails.length === 0 && phones.length === 0) return null
  if (!displayName && emails[0]) displayName = emails[0].value.split('@')[0]!.trim()
  if (!displayName.trim()) return null
  if ((displayName.match(/,/g) ?? []).length > 3 || /^telefon/i.test(displayName) || displayName.includes('Importiert am')) return null
  const addresses = [addressFrom(record, 'Home', 'home'), addressFrom(record, 'Business', 'work')].filter(
    (address): address is FormAddress => address !== null,
  )
  return {
    displayName,
    firstName,
    lastName,
    emails,
    phones,
    addresses,
    organization: cell('Company'),
    title: cell('Job Title'),
    notes: cleanNotes(record['Notes'] ?? ''),
    birthday: readBirthday(cell('Birthday')),
  }
}

export function previewCsv(text: string): CsvPreview {
  const preview: CsvPreview = { contacts: [], skippedRows: [] }
  for (const { row, record } of parseCsvRecords(text)) {
    const form = csvRowToContact(record)
    if (form) preview.contacts.push({ row, form })
    else preview.skippedRows.push(row)
  }
  return preview
}
