// The engine's calendar exports, typed: events read from the server's answers,
// the xCal text an event is published as, and the server date text.
import { getEngine } from './engine'
import type { TARNELElement } from '../tarnel'

/** How often an event repeats, as an iCalendar rule holds it. */
export interface RecurrenceData {
  frequency: string
  count?: number
  until?: string
  interval?: number
  byDay?: string[]
  byMonthDay?: number[]
  byMonth?: number[]
  wkst?: string
  bySetPos?: number[]
}

export interface EventOrganizer {
  name?: string
  contact: string
}

export interface EventAttendee {
  email: string
  name?: string
  role?: string
  partstat?: string
  rsvp?: boolean
}

export interface EventAlarm {
  action: string
  trigger: string
  description?: string
}

/** An event as the engine reads and writes it; dates are server date texts. */
export interface CalendarEvent {
  uid: string
  itemUID?: string
  summary: string
  description?: string
  location?: string
  dtStart: string
  dtEnd: string
  allDay?: boolean
  busyStatus?: string
  accessClass?: string
  priority?: number
  sequence?: number
  calendar?: string
  status?: string
  userIsOrganizer?: boolean
  organizer?: EventOrganizer
  attendees?: EventAttendee[]
  recurrence?: RecurrenceData
  recurrenceId?: string
  alarms?: EventAlarm[]
}

export interface DateParts {
  year: number
  month: number
  day: number
  hour: number
  min: number
  sec: number
}

/** The event of one event element of a search answer. */
export function parseListedEvent(element: TARNELElement, session: string): CalendarEvent | null {
  const [event] = JSON.parse(getEngine().parseCalendarEvents(JSON.stringify([element]), session)) as CalendarEvent[]
  return event ?? null
}

/** The event of a stored item's vevent element, with organizer, attendees, alarms and rule; null when unreadable. */
export function parseFullEvent(vevent: TARNELElement, session: string): CalendarEvent | null {
  const event = JSON.parse(getEngine().parseFullEvent(JSON.stringify(vevent), session)) as Partial<CalendarEvent>
  return typeof event.uid === 'string' ? (event as CalendarEvent) : null
}

/** The xCal text the server stores an event as; empty when the record is not a whole event. */
export function buildICalXml(event: CalendarEvent): string {
  return getEngine().buildICalXml(JSON.stringify(event))
}

export function parseServerDate(text: string): DateParts {
  return JSON.parse(getEngine().parseTARNELDate(text)) as DateParts
}

export function formatServerDate(parts: DateParts): string {
  return getEngine().formatTARNELDate(parts.year, parts.month, parts.day, parts.hour, parts.min, parts.sec)
}

/** A task (to-do) as the engine reads and writes it; dates are server date texts. */
export interface TaskItem {
  uid: string
  itemUID: string
  summary: string
  description: string
  priority: number
  percentComplete: number
  status: string
  dtStart: string
  due: string
  categories: string[]
  sequence: number
  mailbox: string
  attendees: EventAttendee[]
  organizer?: EventOrganizer
  userIsOrganizer: boolean
  hasAttendees: boolean
}

/** The tasks of the task elements of a search answer. */
export function parseTasks(elements: TARNELElement[], mailbox: string): TaskItem[] {
  return JSON.parse(getEngine().parseTasks(JSON.stringify(elements), mailbox)) as TaskItem[]
}

/** The task of a stored item's vtodo element. */
export function parseVtodo(vtodo: TARNELElement, mailbox: string, itemUID: string): TaskItem | null {
  const task = JSON.parse(getEngine().parseVtodo(JSON.stringify(vtodo), mailbox, itemUID)) as Partial<TaskItem>
  return typeof task.uid === 'string' ? (task as TaskItem) : null
}

/** The xCal text a new task is published as. */
export function buildVTodoXml(task: TaskItem): string {
  return getEngine().buildVTodoXml(JSON.stringify(task))
}

/** The stored task's iCalendar tree with the changed fields written into it, everything else kept. */
export function applyTaskChanges(iCalendar: TARNELElement, changes: Partial<TaskItem>): TARNELElement {
  return JSON.parse(getEngine().applyTaskChanges(JSON.stringify(iCalendar), JSON.stringify(changes))) as TARNELElement
}

/** "COMPLETED", "IN-PROCESS" or "NEEDS-ACTION" for a completion percentage. */
export function deriveTaskStatus(percentComplete: number): string {
  return getEngine().deriveTaskStatus(Math.trunc(percentComplete))
}
