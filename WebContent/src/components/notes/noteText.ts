// How the note list shows a note's date: the time today, month and day this
// year, else with the year.
export function noteDateText(date: Date | null, locale: string, now = new Date()): string {
  if (!date) return ''
  if (date.toDateString() === now.toDateString()) return date.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' })
  if (date.getFullYear() === now.getFullYear()) return date.toLocaleDateString(locale, { month: 'short', day: 'numeric' })
  return date.toLocaleDateString(locale, { month: 'short', day: 'numeric', year: 'numeric' })
}
