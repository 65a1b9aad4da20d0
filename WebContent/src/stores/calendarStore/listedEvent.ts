import type { CalendarEvent } from '../../services/groupware/calendar'

/** An event of the shown range, with the calendar it came from and its colour. */
export interface ListedEvent extends CalendarEvent {
  mailbox: string
  color: string
}
