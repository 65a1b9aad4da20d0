// Event operations over the protocol: search, read, publish and cancel, each on
// the calendar's session.
import { buildICalXml, parseFullEvent, parseListedEvent, type CalendarEvent } from '../../core/engine/calendar'
import { withLocalTimes } from './zonedTimes'
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'
import { openCalendar, withCalendarSession } from '../calendarSessions'

const READ_SIZE_LIMIT = '10000000'

/** A file stored with an event. */
export interface EventAttachmentRef {
  name: string
  size: number
  type: string
  subType: string
  partId: string
}

export interface StoredEvent extends CalendarEvent {
  attachments: EventAttachmentRef[]
}

export interface EventSearch {
  timeFrom?: string
  timeTill?: string
  filter?: string
  limit?: number
}

function eventElements(data: TARNELElement[]): TARNELElement[] {
  const found: TARNELElement[] = []
  for (const element of data) {
    if (element._tagName === 'event') found.push(element)
    else if (element._tagName === 'events') found.push(...(element._children ?? []).filter((child) => child._tagName === 'event'))
  }
  return found
}

export function findCalendarEvents(mailbox: string, search: EventSearch = {}): Promise<CalendarEvent[]> {
  return withCalendarSession(mailbox, async (calendar) => {
    const { data } = await getTARNELClient().request('findEvents', {
      calendar,
      timeFrom: search.timeFrom,
      timeTill: search.timeTill,
      text: search.filter,
      limit: search.limit === undefined ? undefined : String(search.limit),
    })
    return eventElements(data)
      .map((element) => parseListedEvent(element, calendar))
      .filter((event): event is CalendarEvent => event !== null)
  })
}

const COMPONENT_HOLDERS = ['EMail', 'MIME', 'iCalendar', 'vCalendar', 'vevent']

/** The first component of the given kind in an answer element: itself, one of its children (depth first), or one held under an attribute. */
function findComponent(element: TARNELElement, kinds: readonly string[]): TARNELElement | null {
  if (kinds.includes(element._tagName)) return element
  for (const child of element._children ?? []) {
    const found = findComponent(child, kinds)
    if (found) return found
  }
  for (const key of COMPONENT_HOLDERS) {
    const held = element[key]
    if (held && typeof held === 'object' && !Array.isArray(held)) {
      const found = findComponent(held as TARNELElement, kinds)
      if (found) return found
    }
  }
  return null
}

/** The vevent of an answer element. */
export function findVevent(element: TARNELElement): TARNELElement | null {
  return findComponent(element, ['vevent'])
}

function lowerCaseAttribute(element: TARNELElement, name: string): string | undefined {
  for (const [key, value] of Object.entries(element)) {
    if (key.toLowerCase() === name && typeof value === 'string') return value
  }
  return undefined
}

/**
 * An invitation or task request read from a message, its times in local time: a
 * time the sender wrote in a named zone is shown as the local time of the same
 * instant, as the calendar shows the event once it is filed.
 */
export function requestInLocalTime<T extends { dtStart?: string; dtEnd?: string; due?: string }>(request: T, answer: readonly TARNELElement[]): T {
  for (const element of answer) {
    const component = findComponent(element, ['vevent', 'vtodo'])
    if (component) return withLocalTimes(request, component)
  }
  return request
}

/** The files stored with an event: every leaf part but its calendar text and the server's own data. */
export function collectEventAttachments(element: TARNELElement, into: EventAttachmentRef[] = []): EventAttachmentRef[] {
  if (element._tagName === 'MIME') {
    const type = lowerCaseAttribute(element, 'type') ?? ''
    const subType = lowerCaseAttribute(element, 'subtype') ?? ''
    const own = type !== 'multipart' && !(type === 'text' && subType === 'calendar') && subType !== 'tervalo+xml'
    if (own) {
      const name =
        lowerCaseAttribute(element, 'disposition-filename') ??
        lowerCaseAttribute(element, 'type-name') ??
        lowerCaseAttribute(element, 'filename') ??
        lowerCaseAttribute(element, 'name')
      if (name || type !== 'text') {
        into.push({
          name: name || 'attachment.' + (subType || 'bin'),
          size: parseInt(lowerCaseAttribute(element, 'estimatedsize') ?? '0', 10) || 0,
          type,
          subType,
          partId: lowerCaseAttribute(element, 'partid') ?? '',
        })
      }
    }
  }
  for (const child of element._children ?? []) collectEventAttachments(child, into)
  return into
}

/** The whole stored event (organizer, attendees, alarms, rule) with its files, or null. */
export function readCalendarEvent(mailbox: string, itemUID: string): Promise<StoredEvent | null> {
  return withCalendarSession(mailbox, async (calendar) => {
    const { data } = await getTARNELClient().request('calendarRead', { calendar, UID: itemUID, totalSizeLimit: READ_SIZE_LIMIT })
    for (const element of data) {
      const vevent = findVevent(element)
      if (!vevent) continue
      const event = parseFullEvent(vevent, calendar)
      if (!event) return null
      return { ...withLocalTimes(event, vevent), itemUID, attachments: collectEventAttachments(element) }
    }
    return null
  })
}

/**
 * The session URL of a file stored with an event: it names the calendar's
 * session, so the session is opened (or the open one taken) first. The session
 * name holds the calendar's path, which may have "/" or spaces: it is encoded
 * as one segment like the mailbox of a message part.
 */
export async function eventAttachmentUrl(mailbox: string, itemUID: string, attachment: EventAttachmentRef): Promise<string> {
  const calendar = await openCalendar(mailbox)
  const client = getTARNELClient()
  const base = client.getBaseUrl().replace(/\/$/, '') + '/Session/' + client.getSessionId()
  return (
    base +
    '/MIME/' +
    encodeURIComponent(calendar) +
    '/' +
    encodeURIComponent(itemUID) +
    '-' +
    attachment.partId +
    '-B/' +
    encodeURIComponent(attachment.name)
  )
}

/** Stores the event (new or changed) and answers its UID; attendees get requests when asked. */
export async function publishCalendarEvent(mailbox: string, event: CalendarEvent, options: { sendInvitations?: boolean } = {}): Promise<string> {
  const xcal = buildICalXml(event)
  if (!xcal) throw new Error('The event could not be written')
  return withCalendarSession(mailbox, async (calendar) => {
    const sendRequests = options.sendInvitations === undefined ? undefined : options.sendInvitations ? 'yes' : 'no'
    const { data } = await getTARNELClient().request('calendarPublish', { calendar, sendRequests, body: xcal + '<noMIME/>' })
    for (const element of data) {
      const uid = element.uid ?? element.UID
      if (typeof uid === 'string' && uid) return uid
    }
    return event.uid
  })
}

export interface CancelOptions {
  sendCancellation?: boolean
  recurrenceId?: string
  allDay?: boolean
}

/** Removes the event, or one occurrence of it; attendees are told when asked. */
export function cancelCalendarEvent(mailbox: string, itemUID: string, options: CancelOptions = {}): Promise<void> {
  return withCalendarSession(mailbox, async (calendar) => {
    const recurrenceId = options.recurrenceId && options.allDay ? options.recurrenceId.slice(0, 8) : options.recurrenceId
    await getTARNELClient().request('calendarCancel', {
      calendar,
      UID: itemUID,
      sendRequests: options.sendCancellation ? 'yes' : 'no',
      recurrenceId: recurrenceId || undefined,
    })
  })
}
