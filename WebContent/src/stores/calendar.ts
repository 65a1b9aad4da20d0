// The store "calendar": the events of the shown range, the view's date and
// kind, and the selected event; the calendars (calendarStore/calendarList), the
// changes to events (calendarStore/eventChanges) and the invitations found in
// the INBOX (calendarStore/invitations) are its parts.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { forgetCalendarSessions } from '../services/groupware'
import {
  addDays,
  DEFAULT_CALENDAR,
  eventColor,
  findCalendarEvents,
  overlapsRange,
  parseEventDate,
  searchRange,
  startOfDay,
  stepDate,
  viewRange,
  type CalendarEvent,
  type CalendarViewType,
} from '../services/groupware/calendar'
import { onMailboxChange } from '../services/groupware/mailboxChanges'
import { errorText } from '../services/core/errorText'
import { registerReset } from '../services/core/resetRegistry'
import { createSingleFlight } from '../services/core/singleFlight'
import { createClientBinding } from '../services/core/tarnel/clientBinding'
import { useCalendarList } from './calendarStore/calendarList'
import { useEventChanges } from './calendarStore/eventChanges'
import { useCalendarInvitations } from './calendarStore/invitations'
import type { ListedEvent } from './calendarStore/listedEvent'

export type { ListedEvent } from './calendarStore/listedEvent'
export type { CalendarNotification } from './calendarStore/invitations'

export const useCalendarStore = defineStore('calendar', () => {
  const events = ref<ListedEvent[]>([])
  const selectedEvent = ref<ListedEvent | null>(null)
  const currentDate = ref(new Date())
  const viewType = ref<CalendarViewType>('month')
  const loading = ref(false)
  const error = ref<string | null>(null)
  const calendarMailbox = ref(DEFAULT_CALENDAR)

  // A navigation during a load runs after it: dropping it would leave the grid
  // on the old range's events.
  const loadFlight = createSingleFlight(searchRangeNow, { queue: true })
  const reload = () => loadFlight.execute()
  const reloadIdle = () => {
    if (!loadFlight.isExecuting()) void loadFlight.execute()
  }

  // Every listing of the calendars starts the invitation watch.
  const calendars = useCalendarList(reload, () => invitations.initCalendarInboxWatch())
  const { availableCalendars, selectedCalendars } = calendars
  const invitations = useCalendarInvitations(selectedCalendars, reload)

  const eventsForCurrentView = computed(() => {
    const range = viewRange(viewType.value, currentDate.value)
    return events.value.filter((event) => overlapsRange(event, range.start, range.end))
  })

  const todaysEvents = computed(() => {
    const start = startOfDay(new Date())
    const end = addDays(start, 1)
    return events.value.filter((event) => {
      const begins = parseEventDate(event.dtStart)
      return begins >= start && begins < end
    })
  })

  function listed(event: CalendarEvent, mailbox: string): ListedEvent {
    return { ...event, mailbox, color: eventColor(event.status, calendars.getCalendarColor(mailbox)) }
  }

  async function searchRangeNow(start?: Date, end?: Date): Promise<void> {
    loading.value = true
    error.value = null
    try {
      const shown = viewRange(viewType.value, currentDate.value)
      const range = searchRange({ start: start ?? shown.start, end: end ?? shown.end })
      const found: ListedEvent[] = []
      for (const mailbox of selectedCalendars.value) {
        try {
          const listedEvents = await findCalendarEvents(mailbox, range)
          found.push(...listedEvents.map((event) => listed(event, mailbox)))
        } catch {
          // one calendar that cannot be searched leaves the others shown
        }
      }
      events.value = found
    } catch (failure) {
      error.value = errorText(failure, 'Failed to load events')
    } finally {
      loading.value = false
    }
  }

  // Changes of a shown calendar, and the server's calendar reports, reload when no load runs.
  const binding = createClientBinding((client) => [
    ...onMailboxChange(client, (mailbox) => {
      if (selectedCalendars.value.includes(mailbox)) reloadIdle()
    }),
    client.onAsync('calendarReport', reloadIdle),
  ])

  async function loadEvents(start?: Date, end?: Date): Promise<void> {
    binding.bind()
    if (availableCalendars.value.length === 0) await calendars.loadCalendars()
    await loadFlight.execute(start, end)
  }

  /**
   * A silent login after a lost session: hears the new session instead of the old one, keeps
   * what is shown, and loads again what may have changed while no session was heard.
   */
  function rebind(): void {
    if (binding.rebind()) {
      // The calendar sessions belonged to the old server session.
      forgetCalendarSessions()
      void reload()
    }
    invitations.initCalendarInboxWatch()
  }

  const changes = useEventChanges({ events, selectedEvent, calendarMailbox, error, listed, reload })

  function selectEvent(event: ListedEvent | null): void {
    selectedEvent.value = event
  }

  function setViewType(type: CalendarViewType): Promise<void> {
    viewType.value = type
    return loadFlight.execute().then(() => undefined)
  }

  function setCurrentDate(date: Date): Promise<void> {
    currentDate.value = date
    return loadFlight.execute().then(() => undefined)
  }

  const goToToday = () => setCurrentDate(new Date())
  const goToPrevious = () => setCurrentDate(stepDate(viewType.value, currentDate.value, -1))
  const goToNext = () => setCurrentDate(stepDate(viewType.value, currentDate.value, 1))

  function $reset(): void {
    binding.release()
    invitations.reset()
    calendars.reset()
    forgetCalendarSessions()
    events.value = []
    selectedEvent.value = null
    currentDate.value = new Date()
    viewType.value = 'month'
    loading.value = false
    error.value = null
    calendarMailbox.value = DEFAULT_CALENDAR
  }

  registerReset('calendarStore', $reset)

  return {
    events,
    selectedEvent,
    currentDate,
    viewType,
    loading,
    error,
    calendarMailbox,
    availableCalendars,
    selectedCalendars,
    calendarNotifications: invitations.calendarNotifications,
    dismissedCalNotificationUids: invitations.dismissedCalNotificationUids,
    eventsForCurrentView,
    todaysEvents,
    loadEvents,
    rebind,
    loadCalendars: calendars.loadCalendars,
    toggleCalendar: calendars.toggleCalendar,
    getCalendarColor: calendars.getCalendarColor,
    getCalendarTextColor: calendars.getCalendarTextColor,
    setCalendarColor: calendars.setCalendarColor,
    getAvailableColors: calendars.getAvailableColors,
    getCalendarColorIndex: calendars.getCalendarColorIndex,
    createCalendar: calendars.createCalendar,
    deleteCalendar: calendars.deleteCalendar,
    renameCalendar: calendars.renameCalendar,
    isDefaultCalendar: calendars.isDefaultCalendar,
    isSharedCalendar: calendars.isSharedCalendar,
    createEvent: changes.createEvent,
    updateEvent: changes.updateEvent,
    updateEventInstance: changes.updateEventInstance,
    deleteEvent: changes.deleteEvent,
    deleteEventInstance: changes.deleteEventInstance,
    selectEvent,
    setViewType,
    setCurrentDate,
    goToToday,
    goToPrevious,
    goToNext,
    initCalendarInboxWatch: invitations.initCalendarInboxWatch,
    handleCalendarNotificationResponse: invitations.handleCalendarNotificationResponse,
    dismissCalendarNotification: invitations.dismissCalendarNotification,
    $reset,
  }
})
