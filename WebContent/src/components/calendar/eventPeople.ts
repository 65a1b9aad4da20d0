// Who an event is for, seen from the signed-in user.
import type { CalendarEvent } from '../../services/groupware/calendar'

const bare = (address: string) =>
  address
    .replace(/^mailto:/i, '')
    .trim()
    .toLowerCase()

/** The user organizes an event that names no organizer, or names the user. */
export function userIsOrganizer(event: Pick<CalendarEvent, 'organizer'>, loginName: string): boolean {
  return !event.organizer || bare(event.organizer.contact) === loginName.trim().toLowerCase()
}

export function ownAttendeeIndex(event: Pick<CalendarEvent, 'attendees'>, loginName: string): number {
  const me = loginName.trim().toLowerCase()
  return (event.attendees ?? []).findIndex((attendee) => bare(attendee.email) === me)
}

export const PARTSTAT_CLASSES: Record<string, string> = {
  ACCEPTED: 'text-green-600 dark:text-green-400',
  DECLINED: 'text-red-600 dark:text-red-400',
  TENTATIVE: 'text-amber-600 dark:text-amber-400',
}
