// Calendars and their events: the protocol operations, dates, colours,
// recurrence settings and invitations the calendar store and views use.
export * from './calendars'
export * from './colors'
export * from './dates'
export * from './eventFiles'
export * from './eventFolder'
export * from './events'
export * from './inboxWatch'
export * from './invitations'
export * from './recurrence'
export type { CalendarEvent, EventAttendee, EventOrganizer, RecurrenceData } from '../../core/engine/calendar'
