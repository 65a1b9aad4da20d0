import { formatListDate } from '../mail/list/listRows'

// How the note list shows a note's date: the time today, month and day this
// year, else with the year; nothing for a note without a date. The formats are
// the mail list's, made once per locale: a thousand rows each building its own
// took seconds on a busy machine.
export function noteDateText(date: Date | null, locale: string, now = new Date()): string {
  return date ? formatListDate(date, now, locale) : ''
}
