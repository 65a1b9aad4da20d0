// What the message list shows: the rows of the folder or of the current search,
// narrowed by the quick filters and put in the chosen order, and the texts of
// their dates and sizes. Pure functions, so the list's arithmetic can be tested
// without a page.
import type { SearchResult } from '../../../services/mail/search'
import type { MailboxSort } from '../../../services/core/prefs'

/**
 * One displayed message. The folder's rows are the store's own entries, so that the list
 * reads (and follows) only the fields it shows, sorts or filters by.
 */
export interface ListRow {
  uid: string
  /** Empty for an entry that names none: the current folder. */
  folder: string
  from: string
  to: string
  cc?: string
  bcc?: string
  subject: string
  date: Date | null
  size: number
  flags: string[]
  read: boolean
  flagged: boolean
  hasAttachment: boolean
  attachments?: readonly unknown[]
  preview?: string
}

export type SortField = 'date' | 'from' | 'subject' | 'size'

export interface SortState {
  field: SortField
  reversed: boolean
}

export interface QuickFilters {
  starred: boolean
  unread: boolean
  withLabels: boolean
}

export const NO_FILTERS: Readonly<QuickFilters> = Object.freeze({ starred: false, unread: false, withLabels: false })

export function searchRows(results: readonly SearchResult[], now: Date = new Date()): ListRow[] {
  return results.map((result) => ({
    uid: result.uid,
    folder: result.mailbox,
    from: result.from,
    to: result.to,
    cc: result.cc,
    bcc: result.bcc,
    subject: result.subject,
    date: result.date ?? now,
    size: result.size,
    flags: result.flags,
    read: result.read,
    flagged: result.flagged,
    hasAttachment: result.hasAttachment,
    attachments: [],
    preview: '',
  }))
}

export function anyFilterOn(filters: QuickFilters): boolean {
  return filters.starred || filters.unread || filters.withLabels
}

/** Starred, then unread, then with a known label. */
export function applyQuickFilters(rows: readonly ListRow[], filters: QuickFilters, knownLabelFlags: ReadonlySet<string>): ListRow[] {
  let shown = rows as ListRow[]
  if (filters.starred) shown = shown.filter((row) => row.flagged)
  if (filters.unread) shown = shown.filter((row) => !row.read)
  if (filters.withLabels) shown = shown.filter((row) => row.flags.some((flag) => knownLabelFlags.has(flag)))
  return shown
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' })

function timeOf(date: Date | null): number {
  const time = date?.getTime()
  return time === undefined || Number.isNaN(time) ? 0 : time
}

/** Base orders: newest first, largest first, A before Z. */
const COMPARE: Record<SortField, (a: ListRow, b: ListRow) => number> = {
  date: (a, b) => timeOf(b.date) - timeOf(a.date),
  size: (a, b) => (b.size || 0) - (a.size || 0),
  from: (a, b) => collator.compare(a.from || '', b.from || ''),
  subject: (a, b) => collator.compare(a.subject || '', b.subject || ''),
}

export function sortRows(rows: readonly ListRow[], sort: SortState): ListRow[] {
  const compare = COMPARE[sort.field]
  // Dates are read once per row: a 10,000-row sort would otherwise read each ~130,000 times.
  if (sort.field === 'date') {
    const keyed = rows.map((row) => ({ row, time: timeOf(row.date) }))
    keyed.sort((a, b) => (sort.reversed ? a.time - b.time : b.time - a.time))
    return keyed.map((entry) => entry.row)
  }
  return [...rows].sort(sort.reversed ? (a, b) => compare(b, a) : compare)
}

const FIELD_TO_PREF: Record<SortField, MailboxSort['field']> = { date: 'INTERNALDATE', from: 'From', subject: 'Subject', size: 'SIZE' }

export function sortToPref(sort: SortState): MailboxSort {
  return { field: FIELD_TO_PREF[sort.field], order: sort.reversed ? 'asc' : 'desc' }
}

export function sortFromPref(pref: MailboxSort): SortState {
  const field = (Object.keys(FIELD_TO_PREF) as SortField[]).find((key) => FIELD_TO_PREF[key] === pref.field) ?? 'date'
  return { field, reversed: pref.order === 'asc' }
}

/** A click on a column header: the active field flips its direction, another becomes active unreversed. */
export function nextSort(current: SortState, clicked: SortField): SortState {
  return current.field === clicked ? { field: clicked, reversed: !current.reversed } : { field: clicked, reversed: false }
}

export type ListLayout = 'compact' | 'comfortable' | 'twoline' | 'spacious'

export const LAYOUTS: readonly ListLayout[] = ['compact', 'comfortable', 'twoline', 'spacious']

const ROW_HEIGHTS: Record<ListLayout, number> = { compact: 32, comfortable: 48, twoline: 56, spacious: 96 }

export function normalLayout(value: unknown): ListLayout {
  return LAYOUTS.includes(value as ListLayout) ? (value as ListLayout) : 'comfortable'
}

export function rowHeight(layout: unknown): number {
  return ROW_HEIGHTS[normalLayout(layout)]
}

export function nextLayout(layout: unknown): ListLayout {
  const index = LAYOUTS.indexOf(normalLayout(layout))
  return LAYOUTS[(index + 1) % LAYOUTS.length]!
}

/** Rows drawn beyond each edge of the viewport. */
export const WINDOW_MARGIN = 25

export interface RowWindow {
  start: number
  end: number
  padTop: number
  padBottom: number
}

/** The rows to draw for a scroll position, with the spacers that keep the scroll height. */
export function rowWindow(count: number, height: number, scrollTop: number, viewportHeight: number): RowWindow {
  const visible = Math.ceil(viewportHeight / height)
  const first = Math.floor(Math.max(0, scrollTop) / height)
  const start = Math.min(count, Math.max(0, first - WINDOW_MARGIN))
  const end = Math.max(start, Math.min(count, first + visible + WINDOW_MARGIN))
  return { start, end, padTop: start * height, padBottom: (count - end) * height }
}

/** Where to scroll so the row at `index` is in view; null when it already is. */
export function scrollToShow(index: number, height: number, scrollTop: number, viewportHeight: number): number | null {
  const top = index * height
  if (top < scrollTop) return top
  if (top + height > scrollTop + viewportHeight) return top + height - viewportHeight
  return null
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
}

const DATE_STYLES = {
  time: { hour: '2-digit', minute: '2-digit' },
  dayInYear: { month: 'short', day: 'numeric' },
  day: { year: 'numeric', month: 'short', day: 'numeric' },
} satisfies Record<string, Intl.DateTimeFormatOptions>

/**
 * Formats made once per locale and style: building one for every row's date
 * (as toLocaleDateString does) took most of each frame while scrolling.
 */
const dateFormats = new Map<string, Intl.DateTimeFormat>()

function dateFormat(style: keyof typeof DATE_STYLES, locale: string | undefined): Intl.DateTimeFormat {
  const key = `${style}|${locale ?? ''}`
  let format = dateFormats.get(key)
  if (!format) {
    format = new Intl.DateTimeFormat(locale, DATE_STYLES[style])
    dateFormats.set(key, format)
  }
  return format
}

export function formatListDate(date: Date | null | undefined, now: Date = new Date(), locale?: string): string {
  if (!date || Number.isNaN(date.getTime())) return '-'
  if (sameDay(date, now)) return dateFormat('time', locale).format(date)
  if (date.getFullYear() === now.getFullYear()) return dateFormat('dayInYear', locale).format(date)
  return dateFormat('day', locale).format(date)
}
