// Event times written in a named time zone. A stored event or an invitation
// from another system may give its start and end as the wall-clock time of a
// zone (an element such as <dtstart TZID="America/New_York">20261215T100000</dtstart>).
// The page shows every time in the user's own zone, so such a time is turned
// into the local wall-clock text it stands for. A time without a zone (a
// floating time) is the same wall-clock time everywhere and stays as it is;
// a UTC time ("Z") is read by parseEventDate.
import type { TARNELElement } from '../../core/tarnel'
import { formatEventDate } from './dates'

const WALL_TIME = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})$/

function zoneFormatter(zone: string): Intl.DateTimeFormat | null {
  try {
    return new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      hourCycle: 'h23',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    })
  } catch {
    // A zone name the browser does not know (such as a Windows zone name).
    return null
  }
}

/** How far the zone's wall clock is ahead of UTC at that instant, in milliseconds. */
function zoneOffset(formatter: Intl.DateTimeFormat, instant: number): number {
  const part = (type: string) => Number(formatter.formatToParts(instant).find((entry) => entry.type === type)?.value ?? 0)
  const wall = Date.UTC(part('year'), part('month') - 1, part('day'), part('hour'), part('minute'), part('second'))
  return wall - Math.floor(instant / 1000) * 1000
}

/**
 * The local server date text of a wall-clock text in `zone`; the text unchanged when it is
 * no plain date-time (an all-day date, a UTC time) or the zone is unknown.
 */
export function zonedTimeToLocal(text: string, zone: string): string {
  const match = WALL_TIME.exec(text.trim())
  const formatter = zone.trim() ? zoneFormatter(zone.trim()) : null
  if (!match || !formatter) return text
  const [year, month, day, hour, minute, second] = match.slice(1).map(Number) as [number, number, number, number, number, number]
  const wall = Date.UTC(year, month - 1, day, hour, minute, second)
  // The offset at the wall time read as UTC is right except near a change of the zone's
  // offset; asking again at the instant found settles it.
  let instant = wall - zoneOffset(formatter, wall)
  const settled = wall - zoneOffset(formatter, instant)
  if (settled !== instant) instant = settled
  return formatEventDate(new Date(instant))
}

function zoneOf(element: TARNELElement | undefined): string {
  if (!element) return ''
  for (const [key, value] of Object.entries(element)) {
    if (key.toLowerCase() === 'tzid' && typeof value === 'string') return value
  }
  return ''
}

const child = (vevent: TARNELElement, name: string) => vevent._children?.find((entry) => entry._tagName.toLowerCase() === name)

/** The record with its start, end and due time turned into local time where the vevent or vtodo names their zone. */
export function withLocalTimes<T extends { dtStart?: string; dtEnd?: string; due?: string }>(record: T, component: TARNELElement | null): T {
  if (!component) return record
  const local = { ...record }
  const start = zoneOf(child(component, 'dtstart'))
  const end = zoneOf(child(component, 'dtend')) || start
  const due = zoneOf(child(component, 'due'))
  if (local.dtStart && start) local.dtStart = zonedTimeToLocal(local.dtStart, start)
  if (local.dtEnd && end) local.dtEnd = zonedTimeToLocal(local.dtEnd, end)
  if (local.due && due) local.due = zonedTimeToLocal(local.due, due)
  return local
}
