// The calendar store's changes to events: create, update (the whole series or
// one occurrence) and delete. Each sets the store's error to the server's text
// (or its own default) and raises again, so the editor stays open.
import type { Ref } from 'vue'
import { cancelCalendarEvent, publishCalendarEvent, readCalendarEvent, type CalendarEvent } from '../../services/groupware/calendar'
import { errorText } from '../../services/core/errorText'
import type { ListedEvent } from './listedEvent'

export interface EventChangeTarget {
  events: Ref<ListedEvent[]>
  selectedEvent: Ref<ListedEvent | null>
  calendarMailbox: Ref<string>
  error: Ref<string | null>
  /** The event as listed from `mailbox`, with its colour. */
  listed(event: CalendarEvent, mailbox: string): ListedEvent
  reload(): Promise<unknown>
}

const newUid = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 11) + '@tervalo'

export function useEventChanges(target: EventChangeTarget) {
  const { events, selectedEvent, calendarMailbox, error, listed, reload } = target

  function fail(failure: unknown, fallback: string): never {
    error.value = errorText(failure, fallback)
    throw failure
  }

  async function createEvent(event: CalendarEvent, mailbox?: string): Promise<string> {
    try {
      const calendar = mailbox || calendarMailbox.value
      const uid = newUid()
      await publishCalendarEvent(calendar, { ...event, uid }, { sendInvitations: Boolean(event.attendees?.length) })
      await reload()
      return uid
    } catch (failure) {
      fail(failure, 'Failed to create event')
    }
  }

  function listedByUid(uid: string): ListedEvent | undefined {
    return events.value.find((event) => event.uid === uid)
  }

  /**
   * Publishes a changed event. The listing carries only part of an event, so
   * the stored one is read first and what the change does not name (organizer,
   * attendees, alarms, class, the whole rule behind the listing's mere "it
   * repeats") is kept from it.
   */
  async function updateEvent(event: CalendarEvent, mailbox?: string): Promise<void> {
    try {
      const known = listedByUid(event.uid)
      const calendar = mailbox || known?.mailbox || calendarMailbox.value
      const itemUID = event.itemUID || known?.itemUID || ''
      const stored = itemUID ? await readCalendarEvent(calendar, itemUID).catch(() => null) : null
      const merged = stored ? keepStoredFields(event, stored) : { ...event }
      await publishCalendarEvent(calendar, merged, { sendInvitations: Boolean(merged.attendees?.length) })
      if (merged.recurrence) {
        await reload()
        return
      }
      const updated = listed({ ...merged, sequence: (merged.sequence ?? 0) + 1, itemUID }, calendar)
      events.value = events.value.map((existing) => (existing === known ? updated : existing))
      if (selectedEvent.value && selectedEvent.value === known) selectedEvent.value = updated
    } catch (failure) {
      fail(failure, 'Failed to update event')
    }
  }

  async function updateEventInstance(event: CalendarEvent, recurrenceId: string, mailbox?: string): Promise<void> {
    try {
      const known = listedByUid(event.uid)
      const calendar = mailbox || known?.mailbox || calendarMailbox.value
      const { recurrence: _rule, ...single } = event
      await publishCalendarEvent(calendar, { ...single, recurrenceId }, { sendInvitations: Boolean(event.attendees?.length) })
      await reload()
    } catch (failure) {
      fail(failure, 'Failed to update event instance')
    }
  }

  function dropListed(match: (event: ListedEvent) => boolean): void {
    events.value = events.value.filter((event) => !match(event))
    if (selectedEvent.value && match(selectedEvent.value)) selectedEvent.value = null
  }

  async function deleteEvent(uid: string, sendCancellation = true, mailbox?: string): Promise<void> {
    try {
      const known = listedByUid(uid)
      const calendar = known?.mailbox || mailbox || calendarMailbox.value
      await cancelCalendarEvent(calendar, known?.itemUID || uid, { sendCancellation, allDay: known?.allDay })
      dropListed((event) => event.uid === uid)
    } catch (failure) {
      fail(failure, 'Failed to delete event')
    }
  }

  async function deleteEventInstance(uid: string, start: string, sendCancellation = true): Promise<void> {
    try {
      const known = events.value.find((event) => event.uid === uid && event.dtStart === start)
      const calendar = known?.mailbox || calendarMailbox.value
      await cancelCalendarEvent(calendar, known?.itemUID || uid, {
        sendCancellation,
        recurrenceId: known?.recurrenceId || start,
        allDay: known?.allDay,
      })
      dropListed((event) => event === known)
      await reload()
    } catch (failure) {
      fail(failure, 'Failed to delete event instance')
    }
  }

  return { createEvent, updateEvent, updateEventInstance, deleteEvent, deleteEventInstance }
}

/** What a search listing says of a rule: only that the event repeats. */
function isListingRule(rule: CalendarEvent['recurrence']): boolean {
  return rule !== undefined && rule.frequency === 'DAILY' && Object.keys(rule).length === 1
}

/** The changed event with what only the stored one knows, and the stored sequence. */
export function keepStoredFields(event: CalendarEvent, stored: CalendarEvent): CalendarEvent {
  const merged: CalendarEvent = { ...event, sequence: stored.sequence ?? 0 }
  if (merged.organizer === undefined && stored.organizer) merged.organizer = stored.organizer
  if (merged.attendees === undefined && stored.attendees) merged.attendees = stored.attendees
  if (merged.alarms === undefined && stored.alarms) merged.alarms = stored.alarms
  if (merged.accessClass === undefined && stored.accessClass) merged.accessClass = stored.accessClass
  if (isListingRule(event.recurrence) && stored.recurrence) merged.recurrence = stored.recurrence
  return merged
}
