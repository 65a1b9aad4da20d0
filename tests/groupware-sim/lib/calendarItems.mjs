// The events of a calendar mailbox as the server keeps them: one item per
// iCalendar UID, holding the series (its vevent element as the client
// published it), the changed occurrences and the cancelled ones. A search
// expands a repeating series into its occurrences within the asked range.
//
// A test seeds events on a mailbox's description ({events: [...]}):
//   {uid, summary, dtStart, dtEnd, allDay?, rrule?, location?, description?, status?,
//    organizer?, attendees?: [{email, partstat?, name?}], exdates?: [], sequence?,
//    files?: [{name, type?, subtype?, content}],   (files stored with the event, see eventParts.mjs)
//    timeZone?}   (the zone the timed start and end are written in, as TZID="Europe/Berlin")
// Dates are the server's date texts; `organizer` and attendee e-mails are addresses.
//
// A start or end with a TZID is the wall-clock time of that zone. The search
// listing carries no zones, so it answers such a time as the UTC instant it
// stands for ("...Z"); a time without a zone (floating) is answered as it is.
import { attr, el, escapeXml, parseXml, serialize } from './xml.mjs'

/** The items of a mailbox, made from its seeded events on first use. */
export function itemsOf(mailbox) {
  if (!mailbox.calendarItems) {
    mailbox.calendarItems = new Map()
    mailbox.nextItemId = 1
    for (const spec of mailbox.eventSpecs ?? []) {
      const item = storeSeries(mailbox, veventFromSpec(spec))
      if (spec.files) item.files = spec.files
    }
  }
  return mailbox.calendarItems
}

export function veventFromSpec(spec) {
  const zone = !spec.allDay && spec.timeZone ? ` TZID="${escapeXml(spec.timeZone)}"` : ''
  const date = (name, value) => `<${name} xmlns=""${spec.allDay ? ' value="DATE"' : zone}>${escapeXml(spec.allDay ? value.slice(0, 8) : value)}</${name}>`
  let xml = '<vevent>'
  if (spec.organizer) xml += `<organizer xmlns="">MAILTO:${escapeXml(spec.organizer)}</organizer>`
  xml += `<summary xmlns="">${escapeXml(spec.summary ?? '')}</summary>`
  if (spec.location) xml += `<location xmlns="">${escapeXml(spec.location)}</location>`
  if (spec.description) xml += `<description xmlns="">${escapeXml(spec.description)}</description>`
  if (spec.status) xml += `<status xmlns="">${escapeXml(spec.status)}</status>`
  if (spec.accessClass) xml += `<class xmlns="">${escapeXml(spec.accessClass)}</class>`
  xml += `<sequence xmlns="">${spec.sequence ?? 0}</sequence>`
  xml += date('dtstart', spec.dtStart) + date('dtend', spec.dtEnd ?? spec.dtStart)
  if (spec.rrule) xml += `<rrule xmlns="">${escapeXml(spec.rrule)}</rrule>`
  for (const attendee of spec.attendees ?? []) {
    xml += `<attendee xmlns="" CN="${escapeXml(attendee.name ?? attendee.email)}" PARTSTAT="${attendee.partstat ?? 'NEEDS-ACTION'}" ROLE="REQ-PARTICIPANT" RSVP="TRUE">MAILTO:${escapeXml(attendee.email)}</attendee>`
  }
  for (const alarm of spec.alarms ?? []) {
    xml += `<valarm xmlns=""><action>${escapeXml(alarm.action)}</action><trigger>${escapeXml(alarm.trigger)}</trigger></valarm>`
  }
  xml += `<uid xmlns="">${escapeXml(spec.uid)}</uid></vevent>`
  const vevent = parseXml(xml)
  for (const exdate of spec.exdates ?? []) vevent.exdates = [...(vevent.exdates ?? []), exdate]
  return vevent
}

export const prop = (vevent, name) => vevent.children.find((child) => child.name === name)?.text.trim() ?? ''
export const hasProp = (vevent, name) => vevent.children.some((child) => child.name === name)
export const isAllDay = (vevent) => prop(vevent, 'dtstart').length === 8

/** Sets a property's text, adding the property when missing. */
export function setProp(vevent, name, text) {
  const found = vevent.children.find((child) => child.name === name)
  if (found) found.text = text
  else vevent.children.push(el(name, { xmlns: '' }, text))
}

export const mailAddress = (text) => text.trim().replace(/^(mailto:)+/i, '').trim()

export function attendeesOf(vevent) {
  return vevent.children.filter((child) => child.name === 'attendee')
}

export function organizerOf(vevent) {
  return mailAddress(prop(vevent, 'organizer'))
}

/** A new series, or the series of a known UID replaced; answers its item. */
export function storeSeries(mailbox, vevent) {
  const items = itemsOf(mailbox)
  const uid = prop(vevent, 'uid')
  const existing = items.get(uid)
  if (existing) {
    existing.series = vevent
    return existing
  }
  const item = { id: String(mailbox.nextItemId++), uid, series: vevent, exceptions: new Map(), exdates: new Set(vevent.exdates ?? []) }
  items.set(uid, item)
  return item
}

export function itemById(mailbox, id) {
  return [...itemsOf(mailbox).values()].find((item) => item.id === id) ?? null
}

// ---- dates -----------------------------------------------------------------------

/** A server date text as milliseconds of its wall-clock time read as UTC (no zones here). */
export function toMs(text) {
  const d = text.replace(/[^0-9]/g, '')
  return Date.UTC(+d.slice(0, 4), +d.slice(4, 6) - 1, +d.slice(6, 8), +(d.slice(8, 10) || 0), +(d.slice(10, 12) || 0), +(d.slice(12, 14) || 0))
}

export function fromMs(ms, allDay) {
  const date = new Date(ms)
  const pad = (n, w = 2) => String(n).padStart(w, '0')
  const day = `${pad(date.getUTCFullYear(), 4)}${pad(date.getUTCMonth() + 1)}${pad(date.getUTCDate())}`
  return allDay ? day : `${day}T${pad(date.getUTCHours())}${pad(date.getUTCMinutes())}${pad(date.getUTCSeconds())}`
}

const DAY = 86_400_000
const WEEKDAYS = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA']

function readRule(text) {
  const rule = { FREQ: 'DAILY', INTERVAL: 1 }
  for (const part of text.split(';')) {
    const [name, value] = part.split('=')
    if (name && value !== undefined) rule[name] = value
  }
  rule.INTERVAL = Math.max(1, parseInt(rule.INTERVAL, 10) || 1)
  return rule
}

/**
 * The starts of a series' occurrences (milliseconds, in order) from its first
 * start until `till`, as its rule gives them: daily, weekly on the listed
 * weekdays, monthly on a day of the month, yearly; INTERVAL, COUNT and UNTIL.
 */
export function occurrenceStarts(startText, ruleText, till) {
  const start = toMs(startText)
  const rule = readRule(ruleText)
  const count = rule.COUNT ? parseInt(rule.COUNT, 10) : Infinity
  const until = rule.UNTIL ? toMs(rule.UNTIL) : Infinity
  const end = Math.min(till, until)
  const starts = []
  const take = (ms) => {
    if (ms < start || ms > end || starts.length >= count) return false
    starts.push(ms)
    return true
  }
  const timeOfDay = start % DAY
  const first = new Date(start)
  for (let step = 0; starts.length < count && step < 5000; step++) {
    let candidates = []
    if (rule.FREQ === 'DAILY') candidates = [start + step * rule.INTERVAL * DAY]
    else if (rule.FREQ === 'WEEKLY') {
      const days = (rule.BYDAY ? rule.BYDAY.split(',') : [WEEKDAYS[first.getUTCDay()]]).map((day) => WEEKDAYS.indexOf(day)).filter((day) => day >= 0)
      // Weeks begin on Monday.
      const monday = start - timeOfDay - ((first.getUTCDay() + 6) % 7) * DAY + step * rule.INTERVAL * 7 * DAY
      candidates = days.map((day) => monday + ((day + 6) % 7) * DAY + timeOfDay).sort((a, b) => a - b)
    } else if (rule.FREQ === 'MONTHLY') {
      const monthDay = parseInt(rule.BYMONTHDAY ?? String(first.getUTCDate()), 10)
      const month = first.getUTCMonth() + step * rule.INTERVAL
      const candidate = Date.UTC(first.getUTCFullYear(), month, monthDay) + timeOfDay
      if (new Date(candidate).getUTCDate() === monthDay) candidates = [candidate]
    } else if (rule.FREQ === 'YEARLY') {
      const candidate = Date.UTC(first.getUTCFullYear() + step * rule.INTERVAL, first.getUTCMonth(), first.getUTCDate()) + timeOfDay
      if (new Date(candidate).getUTCDate() === first.getUTCDate()) candidates = [candidate]
    } else break
    if (candidates.length && candidates[0] > end) break
    for (const candidate of candidates) take(candidate)
  }
  return starts
}

/** The occurrences of an item that touch [from, till]: {vevent, recurrenceId?}. */
export function occurrencesOf(item, from, till) {
  const series = item.series
  const rule = prop(series, 'rrule')
  const overlaps = (vevent) => {
    const start = toMs(prop(vevent, 'dtstart'))
    const end = Math.max(start, toMs(prop(vevent, 'dtend') || prop(vevent, 'dtstart'))) + (isAllDay(vevent) ? DAY - 1 : 0)
    return start <= till && end >= from
  }
  if (!rule) return overlaps(series) ? [{ vevent: series }] : []
  const allDay = isAllDay(series)
  const length = toMs(prop(series, 'dtend') || prop(series, 'dtstart')) - toMs(prop(series, 'dtstart'))
  const found = []
  for (const start of occurrenceStarts(prop(series, 'dtstart'), rule, till)) {
    const recurrenceId = fromMs(start, allDay)
    if (item.exdates.has(recurrenceId) || item.exdates.has(recurrenceId.slice(0, 8))) continue
    const exception = item.exceptions.get(recurrenceId)
    const vevent = exception ?? { ...series, children: series.children.map((child) => (child.name === 'dtstart' ? { ...child, text: recurrenceId } : child.name === 'dtend' ? { ...child, text: fromMs(start + length, allDay) } : child)) }
    if (overlaps(vevent)) found.push({ vevent, recurrenceId })
  }
  return found
}

/** How far a zone's wall clock is ahead of UTC at an instant; null for a zone name Node does not know. */
function zoneOffsetMs(zone, instant) {
  let parts
  try {
    parts = new Intl.DateTimeFormat('en-US', { timeZone: zone, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric' }).formatToParts(instant)
  } catch {
    return null
  }
  const part = (type) => Number(parts.find((entry) => entry.type === type).value)
  return Date.UTC(part('year'), part('month') - 1, part('day'), part('hour'), part('minute'), part('second')) - Math.floor(instant / 1000) * 1000
}

/** A wall-clock date text of a vevent property as the listing answers it: the UTC instant ("...Z") when the property names a known zone. */
export function listedTime(vevent, name, text) {
  const zone = attr(vevent.children.find((child) => child.name === name) ?? { attrs: [] }, 'TZID')
  if (!zone || text.length !== 15) return text
  const wall = toMs(text)
  const offset = zoneOffsetMs(zone, wall)
  if (offset === null) return text
  // The offset at the wall time read as UTC is right but near a change of offset; asking again settles it.
  const instant = wall - (zoneOffsetMs(zone, wall - offset) ?? offset)
  return fromMs(instant, false) + 'Z'
}

/** The event element of a search answer for one occurrence (or a single event). */
export function listingElement(item, { vevent, recurrenceId }, userAddress) {
  const allDay = isAllDay(vevent)
  const attrs = { UID: item.id, itemUID: item.uid }
  if (allDay) Object.assign(attrs, { dateFrom: prop(vevent, 'dtstart'), dateTill: prop(vevent, 'dtend') || prop(vevent, 'dtstart') })
  else {
    const end = prop(vevent, 'dtend') ? listedTime(vevent, 'dtend', prop(vevent, 'dtend')) : listedTime(vevent, 'dtstart', prop(vevent, 'dtstart'))
    Object.assign(attrs, { timeFrom: listedTime(vevent, 'dtstart', prop(vevent, 'dtstart')), timeTill: end })
  }
  if (prop(item.series, 'rrule')) attrs.recurrence = 'yes'
  if (recurrenceId) attrs.recurrenceId = recurrenceId
  if (prop(vevent, 'status')) attrs.status = prop(vevent, 'status')
  if (prop(vevent, 'busystatus')) attrs.busystatus = prop(vevent, 'busystatus')
  if (prop(vevent, 'priority')) attrs.priority = prop(vevent, 'priority')
  attrs.sequence = prop(vevent, 'sequence') || '0'
  const organizer = organizerOf(item.series)
  attrs.organizer = !organizer || organizer.toLowerCase() === userAddress.toLowerCase() ? 'yes' : 'no'
  const children = [el('summary', {}, prop(vevent, 'summary'))]
  if (prop(vevent, 'location')) children.push(el('location', {}, prop(vevent, 'location')))
  if (prop(vevent, 'description')) children.push(el('description', {}, prop(vevent, 'description')))
  return el('event', attrs, children)
}

/** The iCalendar document of a vevent under a method. */
export function iCalendarOf(method, vevent) {
  const { exdates: _exdates, ...plain } = vevent
  return el('iCalendar', { xmlns: 'urn:ietf:params:xml:ns:xcal' }, [el('vCalendar', { method }, [plain])])
}

/** What a test reads of a mailbox's events. */
export function describeEvents(mailbox) {
  return [...itemsOf(mailbox).values()].map((item) => ({
    id: item.id,
    uid: item.uid,
    summary: prop(item.series, 'summary'),
    dtStart: prop(item.series, 'dtstart'),
    dtEnd: prop(item.series, 'dtend'),
    rrule: prop(item.series, 'rrule'),
    organizer: organizerOf(item.series),
    attendees: attendeesOf(item.series).map((attendee) => ({ email: mailAddress(attendee.text), partstat: attendee.attrs.find(([name]) => name === 'PARTSTAT')?.[1] ?? '' })),
    exceptions: [...item.exceptions.keys()],
    exdates: [...item.exdates],
    xml: serialize(item.series),
  }))
}
