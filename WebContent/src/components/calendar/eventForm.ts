// The event editor's form: filled from an event or a free slot, and turned
// back into the event that is published.
import {
  emptyRecurrenceForm,
  formatEventDate,
  formFromRecurrence,
  minutesBetween,
  parseEventDate,
  recurrenceFromForm,
  type CalendarEvent,
  type EventAttendee,
  type EventOrganizer,
  type RecurrenceForm,
} from '../../services/groupware/calendar'

export const DURATION_PRESETS = [
  { minutes: 15, label: '15m' },
  { minutes: 30, label: '30m' },
  { minutes: 60, label: '1h' },
  { minutes: 90, label: '1.5h' },
  { minutes: 120, label: '2h' },
] as const

export const DEFAULT_DURATION = 60
const QUARTER_MS = 15 * 60_000

export interface EventForm {
  title: string
  location: string
  description: string
  startDate: string
  startTime: string
  endDate: string
  endTime: string
  allDay: boolean
  /** A preset's minutes, or 0 for a length of the user's own. */
  duration: number
  attendees: EventAttendee[]
  organizer?: EventOrganizer
  recurrence: RecurrenceForm
}

const pad = (n: number) => String(n).padStart(2, '0')
export const dateField = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
export const timeField = (date: Date) => `${pad(date.getHours())}:${pad(date.getMinutes())}`

/** The local time of a date field and a time field ("09:30"). */
export function fieldsToDate(date: string, time: string): Date {
  const [year, month, day] = date.split('-').map(Number)
  const [hour, minute] = (time || '00:00').split(':').map(Number)
  return new Date(year!, (month ?? 1) - 1, day ?? 1, hour ?? 0, minute ?? 0)
}

/** The preset a length matches, else 0 (a length of the user's own). */
export function durationPreset(minutes: number): number {
  return DURATION_PRESETS.some((preset) => preset.minutes === minutes) ? minutes : 0
}

export function emptyForm(): EventForm {
  return {
    title: '',
    location: '',
    description: '',
    startDate: '',
    startTime: '09:00',
    endDate: '',
    endTime: '10:00',
    allDay: false,
    duration: DEFAULT_DURATION,
    attendees: [],
    recurrence: emptyRecurrenceForm(),
  }
}

export function formFromEvent(event: CalendarEvent, { instance = false } = {}): EventForm {
  const start = parseEventDate(event.dtStart)
  const end = parseEventDate(event.dtEnd || event.dtStart)
  return {
    ...emptyForm(),
    title: event.summary,
    location: event.location ?? '',
    description: event.description ?? '',
    startDate: dateField(start),
    startTime: event.allDay ? '00:00' : timeField(start),
    endDate: dateField(end),
    endTime: event.allDay ? '23:59' : timeField(end),
    allDay: Boolean(event.allDay),
    duration: event.allDay ? DEFAULT_DURATION : durationPreset(minutesBetween(start, end)),
    attendees: (event.attendees ?? []).map((attendee) => ({ ...attendee })),
    organizer: event.organizer,
    recurrence: instance ? emptyRecurrenceForm() : formFromRecurrence(event.recurrence),
  }
}

export interface Slot {
  start: Date
  end: Date
}

/**
 * The first free slot of the given length on a day within the working day,
 * searched in quarter hours from the working day's start (today: from now,
 * rounded up to the next quarter). With none free, the slot starts at the
 * search's start anyway.
 */
export function defaultSlot(day: Date, now: Date, minutes: number, workStartSeconds: number, workEndSeconds: number, busy: Slot[]): Slot {
  const midnight = new Date(day.getFullYear(), day.getMonth(), day.getDate())
  const workStart = new Date(midnight.getTime() + workStartSeconds * 1000)
  const workEnd = new Date(midnight.getTime() + workEndSeconds * 1000)
  let searchStart = workStart
  if (midnight.toDateString() === now.toDateString()) {
    const roundedNow = new Date(Math.ceil(now.getTime() / QUARTER_MS) * QUARTER_MS)
    if (roundedNow > searchStart) searchStart = roundedNow
  }
  const length = minutes * 60_000
  for (let start = searchStart.getTime(); start + length <= workEnd.getTime(); start += QUARTER_MS) {
    const end = start + length
    if (!busy.some((slot) => slot.start.getTime() < end && slot.end.getTime() > start)) return { start: new Date(start), end: new Date(end) }
  }
  return { start: searchStart, end: new Date(searchStart.getTime() + length) }
}

/** The event the form describes; dates are the local times as server date texts. */
export function eventFromForm(form: EventForm): Omit<CalendarEvent, 'uid'> {
  const start = fieldsToDate(form.startDate, form.allDay ? '00:00' : form.startTime)
  const end = fieldsToDate(form.endDate || form.startDate, form.allDay ? '23:59' : form.endTime)
  const event: Omit<CalendarEvent, 'uid'> = {
    summary: form.title.trim(),
    dtStart: formatEventDate(start),
    dtEnd: formatEventDate(end < start ? start : end),
    allDay: form.allDay,
    // Always a list: an edit that removed every attendee must not get the stored ones back.
    attendees: form.attendees.map((attendee) => ({ ...attendee })),
  }
  if (form.location.trim()) event.location = form.location.trim()
  if (form.description.trim()) event.description = form.description
  if (form.organizer) event.organizer = form.organizer
  const rule = recurrenceFromForm(form.recurrence, start)
  if (rule) event.recurrence = rule
  return event
}
