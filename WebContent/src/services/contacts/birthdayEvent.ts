// A contact's birthday as a yearly all-day event of the calendar, starting at
// its next occurrence.
import type { CalendarEvent } from '../core/engine/calendar'

/** The next birthday from a yyyy-mm-dd date: this year's, unless its midnight has passed. */
export function nextBirthday(birthday: string, now = new Date()): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(birthday)
  if (!match) return null
  const thisYear = new Date(now.getFullYear(), Number(match[2]) - 1, Number(match[3]))
  return thisYear < now ? new Date(now.getFullYear() + 1, Number(match[2]) - 1, Number(match[3])) : thisYear
}

const day = (date: Date) => String(date.getFullYear()) + String(date.getMonth() + 1).padStart(2, '0') + String(date.getDate()).padStart(2, '0')

export function birthdayEvent(
  contact: { name?: string; firstName?: string; email?: string; birthday?: string },
  now = new Date(),
): CalendarEvent | null {
  const next = nextBirthday(contact.birthday ?? '', now)
  if (!next) return null
  const who = contact.name || contact.firstName || contact.email || 'Contact'
  return { uid: '', summary: who + "'s Birthday", dtStart: day(next), dtEnd: day(next), allDay: true, recurrence: { frequency: 'YEARLY' } }
}
