// The search form's model: its fields, when a search can run, which mailboxes
// it covers, and how its dates and hits are written for each source. Pure
// functions, so the form's rules can be tested without a page.
import type { IndexEntry } from '../../../services/mail/cache/cacheIndex'
import type { MessageSummary, ImapAddress } from '../../../services/mail/imap/records'
import type { SearchResult } from '../../../services/mail/search'

export type SearchSource = 'localIndex' | 'cache' | 'server'
export type SearchTab = 'text' | 'labels' | 'flags' | 'date' | 'attachment'
export type SearchField = '' | 'Subject' | 'From' | 'To' | 'Cc' | 'Body'

export interface SearchForm {
  tab: SearchTab
  text: string
  field: SearchField
  label: string
  unread: boolean
  flagged: boolean
  hasAttachment: boolean
  /** Calendar days as an <input type="date"> gives them: YYYY-MM-DD, or empty. */
  dateFrom: string
  dateTo: string
  fileTypes: string[]
  fileName: string
  content: string
  sender: string
  rangeFrom: string
  rangeTo: string
  allMailboxes: boolean
  chosenMailboxes: string[]
  folderFilter: string
}

export function emptyForm(): SearchForm {
  return {
    tab: 'text',
    text: '',
    field: '',
    label: '',
    unread: false,
    flagged: false,
    hasAttachment: false,
    dateFrom: '',
    dateTo: '',
    fileTypes: [],
    fileName: '',
    content: '',
    sender: '',
    rangeFrom: '',
    rangeTo: '',
    allMailboxes: true,
    chosenMailboxes: [],
    folderFilter: '',
  }
}

export interface FileType {
  id: string
  name: string
  extensions: string[]
}

export const FILE_TYPES: readonly FileType[] = [
  { id: 'pdf', name: 'PDF', extensions: ['pdf'] },
  { id: 'docx', name: 'Word', extensions: ['doc', 'docx', 'odt', 'rtf'] },
  { id: 'xlsx', name: 'Excel', extensions: ['xls', 'xlsx', 'ods', 'csv'] },
  { id: 'pptx', name: 'PowerPoint', extensions: ['ppt', 'pptx', 'odp'] },
  { id: 'jpg', name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'webp', 'svg'] },
  { id: 'zip', name: 'Archives', extensions: ['zip', 'rar', '7z', 'tar', 'gz'] },
  { id: 'mp4', name: 'Video', extensions: ['mp4', 'avi', 'mkv', 'mov'] },
  { id: 'mp3', name: 'Audio', extensions: ['mp3', 'wav'] },
  { id: 'txt', name: 'Text', extensions: ['txt', 'log'] },
]

export function fileTypeTitle(type: FileType): string {
  return `${type.name}: .${type.extensions.join(', .')}`
}

export function chosenExtensions(form: SearchForm): string[] {
  return FILE_TYPES.filter((type) => form.fileTypes.includes(type.id)).flatMap((type) => type.extensions)
}

const atLeastTwo = (text: string) => text.trim().length >= 2

export function canSearch(form: SearchForm, source: SearchSource | null): boolean {
  if (source === null) return false
  switch (form.tab) {
    case 'text':
      return atLeastTwo(form.text)
    case 'labels':
      return form.label !== ''
    case 'flags':
      return form.unread || form.flagged || form.hasAttachment
    case 'date':
      return form.dateFrom !== '' && form.dateTo !== ''
    case 'attachment':
      return (
        form.fileTypes.length > 0 ||
        atLeastTwo(form.fileName) ||
        atLeastTwo(form.content) ||
        atLeastTwo(form.sender) ||
        (form.rangeFrom !== '' && form.rangeTo !== '')
      )
  }
}

/** Mailboxes a search covers: every one but "$" entries with "All mailboxes", else the chosen ones; INBOX when none. */
export function searchMailboxList(form: SearchForm, available: readonly string[]): string[] {
  const list = form.allMailboxes ? available.filter((path) => !path.startsWith('$')) : form.chosenMailboxes
  return list.length > 0 ? [...list] : ['INBOX']
}

/** The mailboxes the chooser lists: no "$" entries, by path, narrowed by the filter text. */
export function chooserMailboxes<T extends { path: string }>(mailboxes: readonly T[], filterText: string): T[] {
  const needle = filterText.toLowerCase()
  return mailboxes
    .filter((mailbox) => !mailbox.path.startsWith('$') && mailbox.path.toLowerCase().includes(needle))
    .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))
}

/** 00:00:00.000 of a YYYY-MM-DD day in the local time zone; null for no valid day. */
export function dayStart(day: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day)
  if (!match) return null
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]))
  return Number.isNaN(date.getTime()) ? null : date
}

/** 23:59:59.999 of that day. */
export function dayEnd(day: string): Date | null {
  const start = dayStart(day)
  return start && new Date(start.getFullYear(), start.getMonth(), start.getDate(), 23, 59, 59, 999)
}

const two = (value: number) => String(value).padStart(2, '0')

/** The server's date filter text of a day: "#T" dd-mm-yyyy "_" 00:00:00. */
export function serverDateText(day: string): string {
  const date = dayStart(day)
  if (!date) return ''
  return `#T${two(date.getDate())}-${two(date.getMonth() + 1)}-${date.getFullYear()}_${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']

function imapDay(date: Date): string {
  return `${date.getDate()}-${MONTHS[date.getMonth()]}-${date.getFullYear()}`
}

/** IMAP criteria of a date range, the end day included. */
export function imapDateCriteria(from: string, to: string): string | null {
  const start = dayStart(from)
  const end = dayStart(to)
  if (!start || !end) return null
  const after = new Date(end.getFullYear(), end.getMonth(), end.getDate() + 1)
  return `SINCE ${imapDay(start)} BEFORE ${imapDay(after)}`
}

export function imapFlagCriteria(form: SearchForm): string {
  return [form.unread && 'UNSEEN', form.flagged && 'FLAGGED'].filter(Boolean).join(' ')
}

const IMAP_FIELDS: Partial<Record<SearchField, string>> = { Subject: 'subject', From: 'from', To: 'to', Body: 'body' }

export function imapField(field: SearchField): string | null {
  return IMAP_FIELDS[field] ?? null
}

function addressText(addresses: readonly ImapAddress[]): string {
  return addresses.map((address) => (address.name ? `${address.name} <${address.email}>` : address.email)).join(', ')
}

export function imapResult(summary: MessageSummary, accountId: string, mailbox: string): SearchResult {
  const date = new Date(summary.date)
  return {
    uid: summary.uid,
    mailbox: `__imap__/${accountId}/${mailbox}`,
    from: addressText(summary.from ?? []),
    to: addressText(summary.to ?? []),
    cc: addressText(summary.cc ?? []),
    subject: summary.subject,
    date: Number.isNaN(date.getTime()) ? null : date,
    size: summary.size,
    flags: summary.flags,
    read: summary.flags.includes('Seen'),
    flagged: summary.flags.includes('Flagged'),
    hasAttachment: summary.has_attachments,
    labels: [],
  }
}

export function cacheResult(entry: IndexEntry): SearchResult {
  return {
    uid: entry.uid,
    mailbox: entry.folder,
    from: entry.from,
    to: entry.to,
    cc: entry.cc,
    subject: entry.subject,
    date: Number.isFinite(entry.date) ? new Date(entry.date) : null,
    size: entry.size,
    flags: entry.flags,
    read: entry.read,
    flagged: entry.flagged,
    hasAttachment: entry.hasAttachment,
    labels: entry.labels,
  }
}

export function newestFirst(results: SearchResult[]): SearchResult[] {
  return results.sort((a, b) => (b.date?.getTime() ?? 0) - (a.date?.getTime() ?? 0))
}

/** The last path segment of each folder, for the sync progress text. */
export function folderNames(paths: readonly string[]): string {
  return paths.map((path) => path.split('/').at(-1) ?? path).join(', ')
}
