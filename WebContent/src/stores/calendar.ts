// The store "calendar": the calendars with their colours and selection, the
// events of the shown range, the view's date and kind, and the invitations
// found in the INBOX.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { forgetCalendarSessions } from '../services/groupware'
import {
  addDays,
  answerEventRequest,
  CALENDAR_COLORS,
  CALENDAR_TEXT_COLORS,
  calendarLeaves,
  cancelCalendarEvent,
  colorIndexFor,
  createCalendarMailbox,
  createInboxWatch,
  DEFAULT_CALENDAR,
  eventColor,
  findCalendarEvents,
  isColorIndex,
  listCalendars,
  loadCalendarPrefs,
  offeredRequest,
  overlapsRange,
  parseEventDate,
  publishCalendarEvent,
  readCalendarEvent,
  removeCalendarMailbox,
  renameCalendarMailbox,
  saveCalendarPrefs,
  searchRange,
  startOfDay,
  stepDate,
  viewRange,
  type CalendarEvent,
  type CalendarFolder,
  type CalendarViewType,
  type Partstat,
} from '../services/groupware/calendar'
import type { ICalendarRequest } from '../services/mail/list'
import { onMailboxModified } from '../services/mail/mailboxes/folderSync'
import { errorText } from '../services/core/errorText'
import { registerReset } from '../services/core/resetRegistry'
import { createSingleFlight } from '../services/core/singleFlight'
import { getTARNELClient } from '../services/core/tarnel'

/** An event of the shown range, with the calendar it came from and its colour. */
export interface ListedEvent extends CalendarEvent {
  mailbox: string
  color: string
}

export interface CalendarNotification {
  emailUid: string
  allEmailUids: string[]
  iCalUid: string
  iCalendarXml: string
  summary: string
  method: string
  organizer?: ICalendarRequest['organizer']
  attendees?: ICalendarRequest['attendees']
  dtStart?: string
  dtEnd?: string
  location?: string
  attachmentParts?: ICalendarRequest['attachmentParts']
  timestamp: number
  /** The address the message came from. */
  sender: string
  /** A reply whose sender is not the attendee it speaks for: shown, never applied. */
  forged: boolean
  request: ICalendarRequest
}

const newUid = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 11) + '@tervalo'

export const useCalendarStore = defineStore('calendar', () => {
  const events = ref<ListedEvent[]>([])
  const selectedEvent = ref<ListedEvent | null>(null)
  const currentDate = ref(new Date())
  const viewType = ref<CalendarViewType>('month')
  const loading = ref(false)
  const error = ref<string | null>(null)
  const calendarMailbox = ref(DEFAULT_CALENDAR)
  const availableCalendars = ref<CalendarFolder[]>([])
  const selectedCalendars = ref<string[]>([DEFAULT_CALENDAR])
  const calendarNotifications = ref<CalendarNotification[]>([])
  const dismissedCalNotificationUids = ref<Set<string>>(new Set())

  const colorIndexes = new Map<string, number>()
  let subscriptions: (() => void)[] = []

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

  function listedPaths(): string[] {
    return calendarLeaves(availableCalendars.value).map((folder) => folder.path)
  }

  function getCalendarColorIndex(path: string): number {
    return colorIndexFor(path, colorIndexes, listedPaths())
  }

  function getCalendarColor(path: string): string {
    return CALENDAR_COLORS[getCalendarColorIndex(path)]!
  }

  function getCalendarTextColor(path: string): string {
    return CALENDAR_TEXT_COLORS[colorIndexes.get(path) ?? 0] ?? CALENDAR_TEXT_COLORS[0]
  }

  function getAvailableColors(): { color: string; textColor: string }[] {
    return CALENDAR_COLORS.map((color, index) => ({ color, textColor: CALENDAR_TEXT_COLORS[index]! }))
  }

  function listed(event: CalendarEvent, mailbox: string): ListedEvent {
    return { ...event, mailbox, color: eventColor(event.status, getCalendarColor(mailbox)) }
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

  // A navigation during a load runs after it: dropping it would leave the grid
  // on the old range's events.
  const loadFlight = createSingleFlight(searchRangeNow, { queue: true })

  function subscribeOnce(): void {
    if (subscriptions.length) return
    const reloadIdle = () => {
      if (!loadFlight.isExecuting()) void loadFlight.execute()
    }
    subscriptions = [
      onMailboxModified((mailbox) => {
        if (selectedCalendars.value.includes(mailbox)) reloadIdle()
      }),
      getTARNELClient().onAsync('calendarReport', reloadIdle),
    ]
  }

  async function loadEvents(start?: Date, end?: Date): Promise<void> {
    subscribeOnce()
    if (availableCalendars.value.length === 0) await loadCalendars()
    await loadFlight.execute(start, end)
  }

  function prefEntries() {
    return availableCalendars.value
      .filter((folder) => !folder.isSharedRoot)
      .map((folder) => ({ path: folder.path, color: colorIndexes.get(folder.path) ?? 0, selected: selectedCalendars.value.includes(folder.path) }))
  }

  function savePrefs(): Promise<void> {
    return saveCalendarPrefs(prefEntries()).catch(() => undefined)
  }

  async function loadCalendars(): Promise<void> {
    try {
      availableCalendars.value = await listCalendars()
      const prefs = await loadCalendarPrefs().catch(() => null)
      if (prefs) for (const [path, index] of prefs.colors) colorIndexes.set(path, index)
      if (prefs && prefs.selected.length) selectedCalendars.value = prefs.selected
      else if (selectedCalendars.value.length === 1 && selectedCalendars.value[0] === DEFAULT_CALENDAR) {
        selectedCalendars.value = listedPaths()
      }
      for (const path of listedPaths()) getCalendarColorIndex(path)
      initCalendarInboxWatch()
    } catch {
      // the calendar list stays as it was; the next load tries again
    }
  }

  async function toggleCalendar(path: string): Promise<void> {
    selectedCalendars.value = selectedCalendars.value.includes(path)
      ? selectedCalendars.value.filter((selected) => selected !== path)
      : [...selectedCalendars.value, path]
    await savePrefs()
    await loadFlight.execute()
  }

  async function setCalendarColor(path: string, index: number): Promise<void> {
    if (!isColorIndex(index)) return
    colorIndexes.set(path, index)
    await savePrefs()
    await loadFlight.execute()
  }

  async function createCalendar(path: string): Promise<void> {
    await createCalendarMailbox(path)
    await loadCalendars()
    if (!selectedCalendars.value.includes(path)) selectedCalendars.value = [...selectedCalendars.value, path]
    await savePrefs()
    await loadFlight.execute()
  }

  async function deleteCalendar(path: string, withChildren = false): Promise<void> {
    await removeCalendarMailbox(path, withChildren)
    await loadCalendars()
    colorIndexes.delete(path)
    selectedCalendars.value = selectedCalendars.value.filter((selected) => selected !== path)
    await savePrefs()
    await loadFlight.execute()
  }

  async function renameCalendar(path: string, newName: string): Promise<void> {
    const slash = path.lastIndexOf('/')
    const newPath = slash >= 0 ? path.slice(0, slash + 1) + newName : newName
    await renameCalendarMailbox(path, newPath)
    // The stored preferences still name the old path: read the list first, then carry the
    // calendar's colour and selection over to its new path and store that.
    await loadCalendars()
    const color = colorIndexes.get(path)
    colorIndexes.delete(path)
    if (color !== undefined) colorIndexes.set(newPath, color)
    selectedCalendars.value = selectedCalendars.value.map((selected) => (selected === path ? newPath : selected))
    await savePrefs()
    await loadFlight.execute()
  }

  const isDefaultCalendar = (path: string) => path === DEFAULT_CALENDAR
  const isSharedCalendar = (path: string) => path.startsWith('~')

  function fail(failure: unknown, fallback: string): never {
    error.value = errorText(failure, fallback)
    throw failure
  }

  async function createEvent(event: CalendarEvent, mailbox?: string): Promise<string> {
    try {
      const target = mailbox || calendarMailbox.value
      const uid = newUid()
      await publishCalendarEvent(target, { ...event, uid }, { sendInvitations: Boolean(event.attendees?.length) })
      await loadFlight.execute()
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
      const target = mailbox || known?.mailbox || calendarMailbox.value
      const itemUID = event.itemUID || known?.itemUID || ''
      const stored = itemUID ? await readCalendarEvent(target, itemUID).catch(() => null) : null
      const merged = stored ? keepStoredFields(event, stored) : { ...event }
      await publishCalendarEvent(target, merged, { sendInvitations: Boolean(merged.attendees?.length) })
      if (merged.recurrence) {
        await loadFlight.execute()
        return
      }
      const updated = listed({ ...merged, sequence: (merged.sequence ?? 0) + 1, itemUID }, target)
      events.value = events.value.map((existing) => (existing === known ? updated : existing))
      if (selectedEvent.value && selectedEvent.value === known) selectedEvent.value = updated
    } catch (failure) {
      fail(failure, 'Failed to update event')
    }
  }

  async function updateEventInstance(event: CalendarEvent, recurrenceId: string, mailbox?: string): Promise<void> {
    try {
      const known = listedByUid(event.uid)
      const target = mailbox || known?.mailbox || calendarMailbox.value
      const { recurrence: _rule, ...single } = event
      await publishCalendarEvent(target, { ...single, recurrenceId }, { sendInvitations: Boolean(event.attendees?.length) })
      await loadFlight.execute()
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
      const target = known?.mailbox || mailbox || calendarMailbox.value
      await cancelCalendarEvent(target, known?.itemUID || uid, { sendCancellation, allDay: known?.allDay })
      dropListed((event) => event.uid === uid)
    } catch (failure) {
      fail(failure, 'Failed to delete event')
    }
  }

  async function deleteEventInstance(uid: string, start: string, sendCancellation = true): Promise<void> {
    try {
      const known = events.value.find((event) => event.uid === uid && event.dtStart === start)
      const target = known?.mailbox || calendarMailbox.value
      await cancelCalendarEvent(target, known?.itemUID || uid, {
        sendCancellation,
        recurrenceId: known?.recurrenceId || start,
        allDay: known?.allDay,
      })
      dropListed((event) => event === known)
      await loadFlight.execute()
    } catch (failure) {
      fail(failure, 'Failed to delete event instance')
    }
  }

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

  // ---- invitations in the INBOX -------------------------------------------------

  const inboxWatch = createInboxWatch('INBOX-CSCAN-', 'vevent', (result) => {
    if (calendarNotifications.value.some((entry) => entry.iCalUid === result.iCalUid)) return
    const request = result.request
    const offered = offeredRequest(result)
    calendarNotifications.value = [
      ...calendarNotifications.value,
      { ...offered, dtEnd: request.dtEnd, location: request.location, attachmentParts: request.attachmentParts, request },
    ]
  })

  function initCalendarInboxWatch(): void {
    inboxWatch.start()
  }

  /** Answers an invitation; a failure propagates with the server's text so the pop-up can show it. */
  async function handleCalendarNotificationResponse(notification: CalendarNotification, partstat: Partstat): Promise<void> {
    if (notification.forged) {
      dismissCalendarNotification(notification.iCalUid)
      return
    }
    const calendar = selectedCalendars.value.find((path) => !path.startsWith('~')) ?? DEFAULT_CALENDAR
    await answerEventRequest({ calendarMailbox: calendar, partstat, request: notification.request, emailUids: notification.allEmailUids })
    calendarNotifications.value = calendarNotifications.value.filter((entry) => entry.iCalUid !== notification.iCalUid)
    dismissedCalNotificationUids.value.delete(notification.iCalUid)
    inboxWatch.forget(notification.iCalUid)
    await loadFlight.execute()
  }

  function dismissCalendarNotification(iCalUid: string): void {
    calendarNotifications.value = calendarNotifications.value.filter((entry) => entry.iCalUid !== iCalUid)
    dismissedCalNotificationUids.value = new Set([...dismissedCalNotificationUids.value, iCalUid])
  }

  function $reset(): void {
    for (const unsubscribe of subscriptions) unsubscribe()
    subscriptions = []
    inboxWatch.reset()
    colorIndexes.clear()
    forgetCalendarSessions()
    events.value = []
    selectedEvent.value = null
    currentDate.value = new Date()
    viewType.value = 'month'
    loading.value = false
    error.value = null
    calendarMailbox.value = DEFAULT_CALENDAR
    availableCalendars.value = []
    selectedCalendars.value = [DEFAULT_CALENDAR]
    calendarNotifications.value = []
    dismissedCalNotificationUids.value = new Set()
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
    calendarNotifications,
    dismissedCalNotificationUids,
    eventsForCurrentView,
    todaysEvents,
    loadEvents,
    loadCalendars,
    toggleCalendar,
    getCalendarColor,
    getCalendarTextColor,
    setCalendarColor,
    getAvailableColors,
    getCalendarColorIndex,
    createCalendar,
    deleteCalendar,
    renameCalendar,
    isDefaultCalendar,
    isSharedCalendar,
    createEvent,
    updateEvent,
    updateEventInstance,
    deleteEvent,
    deleteEventInstance,
    selectEvent,
    setViewType,
    setCurrentDate,
    goToToday,
    goToPrevious,
    goToNext,
    initCalendarInboxWatch,
    handleCalendarNotificationResponse,
    dismissCalendarNotification,
    $reset,
  }
})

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
