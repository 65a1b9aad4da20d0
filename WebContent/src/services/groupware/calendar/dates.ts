// Event dates: the server writes wall-clock date texts (YYYYMMDDTHHMMSS, or the
// 8-digit date of an all-day value); the page works with local Date objects.
// Invitations from other systems may carry UTC times with a trailing "Z":
// those are converted to the local time they stand for.
import { formatServerDate, parseServerDate } from '../../core/engine/calendar'

export type CalendarViewType = 'month' | 'week' | 'day' | 'agenda'

/** The local time a server date text stands for. */
export function parseEventDate(text: string): Date {
  const p = parseServerDate(text)
  if (/Z\s*$/i.test(text)) return new Date(Date.UTC(p.year, p.month - 1, p.day, p.hour, p.min, p.sec))
  return new Date(p.year, p.month - 1, p.day, p.hour, p.min, p.sec)
}

/** The server date text of a local time. */
export function formatEventDate(date: Date): string {
  return formatServerDate({
    year: date.getFullYear(),
    month: date.getMonth() + 1,
    day: date.getDate(),
    hour: date.getHours(),
    min: date.getMinutes(),
    sec: date.getSeconds(),
  })
}

/** The 8-digit date of a local day. */
export function formatEventDay(date: Date): string {
  return formatEventDate(date).slice(0, 8)
}

export function startOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate())
}

export function addDays(date: Date, days: number): Date {
  const moved = new Date(date)
  moved.setDate(moved.getDate() + days)
  return moved
}

function endOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate(), 23, 59, 59, 999)
}

/** The days a view shows: month and agenda whole weeks from Sunday, a week from Sunday, or one day. */
export function viewRange(viewType: CalendarViewType, current: Date): { start: Date; end: Date } {
  if (viewType === 'day') return { start: startOfDay(current), end: endOfDay(current) }
  if (viewType === 'week') {
    const start = addDays(startOfDay(current), -current.getDay())
    return { start, end: endOfDay(addDays(start, 6)) }
  }
  const first = new Date(current.getFullYear(), current.getMonth(), 1)
  const last = new Date(current.getFullYear(), current.getMonth() + 1, 0)
  return { start: addDays(first, -first.getDay()), end: endOfDay(addDays(last, 6 - last.getDay())) }
}

/** The range an event search asks for: the view's days widened by a week on each side. */
export function searchRange(range: { start: Date; end: Date }): { timeFrom: string; timeTill: string } {
  return { timeFrom: formatEventDate(addDays(range.start, -7)), timeTill: formatEventDate(addDays(range.end, 7)) }
}

/** Moves the current date one view step back (-1) or on (+1). */
export function stepDate(viewType: CalendarViewType, current: Date, direction: 1 | -1): Date {
  if (viewType === 'week') return addDays(current, 7 * direction)
  if (viewType === 'day') return addDays(current, direction)
  const moved = new Date(current.getFullYear(), current.getMonth() + direction, 1)
  const lastDay = new Date(moved.getFullYear(), moved.getMonth() + 1, 0).getDate()
  moved.setDate(Math.min(current.getDate(), lastDay))
  moved.setHours(current.getHours(), current.getMinutes())
  return moved
}

/**
 * Start and end as the grid takes them. All-day events end on their last day
 * here, while the grid's end is the day after; a timed event without an end
 * lasts no time.
 */
export function gridTimes(event: { dtStart: string; dtEnd: string; allDay?: boolean }): { start: Date; end: Date } {
  const start = parseEventDate(event.dtStart)
  if (event.allDay) {
    const lastDay = startOfDay(parseEventDate(event.dtEnd || event.dtStart))
    const end = lastDay < startOfDay(start) ? startOfDay(start) : lastDay
    return { start: startOfDay(start), end: addDays(end, 1) }
  }
  const end = event.dtEnd ? parseEventDate(event.dtEnd) : start
  return { start, end: end < start ? start : end }
}

/** The server dates of a grid move or resize, turned back from the grid's form. */
export function datesFromGrid(start: Date, end: Date | null, allDay: boolean): { dtStart: string; dtEnd: string } {
  if (allDay) {
    const lastDay = end ? addDays(startOfDay(end), -1) : startOfDay(start)
    const last = lastDay < startOfDay(start) ? startOfDay(start) : lastDay
    return { dtStart: formatEventDay(start), dtEnd: formatEventDay(last) }
  }
  return { dtStart: formatEventDate(start), dtEnd: formatEventDate(end ?? start) }
}

/** Whether an event touches the range [start, end]. */
export function overlapsRange(event: { dtStart: string; dtEnd: string; allDay?: boolean }, start: Date, end: Date): boolean {
  const times = gridTimes(event)
  const eventEnd = event.allDay ? new Date(times.end.getTime() - 1) : times.end
  return times.start <= end && eventEnd >= start
}

export function minutesBetween(start: Date, end: Date): number {
  return Math.round((end.getTime() - start.getTime()) / 60_000)
}
