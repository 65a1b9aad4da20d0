// What the grid draws of the store's events: titles with their repeat marks,
// times in the grid's form, and the calendar's colour.
import { gridTimes } from '../../services/groupware/calendar'
import type { ListedEvent } from '../../stores/calendar'

export type GridViewName = 'dayGridMonth' | 'timeGridWeek' | 'timeGridDay' | 'listMonth'

export const GRID_VIEWS: Record<'month' | 'week' | 'day' | 'agenda', GridViewName> = {
  month: 'dayGridMonth',
  week: 'timeGridWeek',
  day: 'timeGridDay',
  agenda: 'listMonth',
}

const BIRTHDAY = /birthday|geburtstag/i

export function gridTitle(event: Pick<ListedEvent, 'summary' | 'recurrence'>): string {
  const title = event.summary || 'Untitled'
  if (!event.recurrence) return title
  return (BIRTHDAY.test(title) ? '🎂 ' : '↻ ') + title
}

export interface GridEventInput {
  id: string
  title: string
  start: Date
  end: Date
  allDay: boolean
  backgroundColor: string
  borderColor: string
  textColor: string
  extendedProps: { event: ListedEvent }
}

export function gridEvent(event: ListedEvent): GridEventInput {
  const { start, end } = gridTimes(event)
  return {
    id: event.uid,
    title: gridTitle(event),
    start,
    end,
    allDay: Boolean(event.allDay),
    backgroundColor: event.color + '20',
    borderColor: event.color,
    textColor: event.color,
    extendedProps: { event },
  }
}
