// Events of an open calendar session: the search (a repeating series answers
// one element per occurrence in the range), reading one stored event, publishing
// (a new event, a changed series, or one changed occurrence) and cancelling; and
// the answers to invitations: accepting or declining files the event with the
// user's answer and sends the organizer a reply, and a reply filed by the
// organizer sets that attendee's answer on the stored event. Mail the server
// sends for these goes to the INBOX of every recipient who is an account here.
import {
  attendeesOf,
  iCalendarOf,
  itemById,
  itemsOf,
  listingElement,
  mailAddress,
  occurrencesOf,
  organizerOf,
  prop,
  storeSeries,
  toMs,
} from '../calendarItems.mjs'
import { addMessage } from '../mailboxes.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError, queueUserEvent } from '../state.mjs'
import { attr, el, escapeXml, serialize } from '../xml.mjs'
import { openCalendarOf, registerCalendarRequest, requireCalendarRight } from './calendars.mjs'
import { eventFileParts } from '../eventParts.mjs'

const PARTSTATS = ['ACCEPTED', 'TENTATIVE', 'DECLINED']

function requiredAttr(request, name) {
  const value = attr(request, name)
  if (!value) throw new SimError(`Parameter ${name} is missing`, 512)
  return value
}

/** The component (vevent or vtodo) of the iCalendar document a request carries, with its method. */
function carriedComponent(request) {
  const calendar = request.children.find((child) => child.name === 'iCalendar')
  const vCalendar = calendar?.children.find((child) => child.name === 'vCalendar')
  const component = vCalendar?.children.find((child) => child.name === 'vevent' || child.name === 'vtodo')
  if (!component || !prop(component, 'uid')) throw new SimError('Invalid iCalendar data', 512)
  return { method: (attr(vCalendar, 'method') ?? '').toUpperCase(), component }
}

function checkDates(vevent) {
  const start = prop(vevent, 'dtstart')
  const end = prop(vevent, 'dtend') || start
  if (!/^\d{8}(T\d{6}Z?)?$/.test(start) || !/^\d{8}(T\d{6}Z?)?$/.test(end)) throw new SimError('Invalid iCalendar data: dates', 512)
  if (toMs(end) < toMs(start)) throw new SimError('Invalid iCalendar data: the event ends before it starts', 512)
}

export function withoutAttendeesBut(vevent, address) {
  return { ...vevent, children: vevent.children.filter((child) => child.name !== 'attendee' || mailAddress(child.text).toLowerCase() === address.toLowerCase()) }
}

/** Puts a calendar message into the INBOX of a local account and tells its sessions. */
export function deliver(state, fromAddress, toAddress, method, component) {
  const recipient = state.users.get(toAddress) ?? [...state.users.values()].find((user) => user.userName.toLowerCase() === toAddress.toLowerCase())
  if (!recipient) return
  const inbox = recipient.mailboxes.get('INBOX')
  const summary = prop(component, 'summary')
  const mime =
    '<MIME type="multipart" subtype="mixed">' +
    `<MIME type="text" subtype="plain" partID="1">${escapeXml(`${method}: ${summary}`)}</MIME>` +
    `<MIME type="text" subtype="calendar" partID="2">${serialize(iCalendarOf(method, component))}</MIME>` +
    '</MIME>'
  addMessage(inbox, { from: fromAddress, to: [recipient.userName], subject: summary, date: nowText(), mime })
  queueUserEvent(state, recipient.userName, el('mailboxModified', { mailbox: 'INBOX', Messages: inbox.messages.size }))
}

export function nowText() {
  const now = new Date()
  const pad = (n) => String(n).padStart(2, '0')
  return `${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}T${pad(now.getHours())}${pad(now.getMinutes())}${pad(now.getSeconds())}`
}

registerRequest('findEvents', (ctx, request) => {
  const { mailbox } = openCalendarOf(ctx, request)
  const from = attr(request, 'timeFrom') ? toMs(attr(request, 'timeFrom')) : -Infinity
  const till = attr(request, 'timeTill') ? toMs(attr(request, 'timeTill')) : Date.UTC(2100, 0, 1)
  const text = (attr(request, 'text') ?? '').toLowerCase()
  const limit = attr(request, 'limit') ? parseInt(attr(request, 'limit'), 10) : Infinity
  const found = []
  for (const item of itemsOf(mailbox).values()) {
    for (const occurrence of occurrencesOf(item, from, till)) {
      if (text && !prop(occurrence.vevent, 'summary').toLowerCase().includes(text)) continue
      found.push(listingElement(item, occurrence, ctx.user.userName))
    }
  }
  return [el('events', { calendar: attr(request, 'calendar') }, found.slice(0, limit))]
})

registerCalendarRequest('calendarRead', (ctx, request) => {
  const { mailbox } = openCalendarOf(ctx, request)
  const item = itemById(mailbox, requiredAttr(request, 'UID'))
  if (!item) throw new SimError(`Event ${attr(request, 'UID')} not found`, 543)
  const part = el('MIME', { type: 'text', subtype: 'calendar', partID: '1' }, [iCalendarOf('PUBLISH', item.series)])
  const files = eventFileParts(item).map((attrs) => el('MIME', attrs))
  return [el('calendarItem', { UID: item.id }, [el('EMail', {}, [el('MIME', { type: 'multipart', subtype: 'mixed' }, [part, ...files])])])]
})

registerCalendarRequest('calendarPublish', (ctx, request) => {
  const calendar = openCalendarOf(ctx, request)
  const { mailbox } = calendar
  const { component: vevent } = carriedComponent(request)
  if (vevent.name !== 'vevent') throw new SimError('Invalid iCalendar data', 512)
  checkDates(vevent)
  const address = ctx.user.userName
  const uid = prop(vevent, 'uid')
  const recurrenceId = prop(vevent, 'recurrence-id')
  requireCalendarRight(ctx, calendar, itemsOf(mailbox).has(uid) ? 'w' : 'i')
  let item
  if (recurrenceId) {
    item = itemsOf(mailbox).get(uid)
    if (!item) throw new SimError(`Event ${uid} not found`, 543)
    item.exceptions.set(recurrenceId, vevent)
  } else {
    if (!organizerOf(vevent)) vevent.children.unshift(el('organizer', { xmlns: '' }, 'MAILTO:' + address))
    item = storeSeries(mailbox, vevent)
  }
  if (attr(request, 'sendRequests') === 'yes' && organizerOf(item.series).toLowerCase() === address.toLowerCase()) {
    for (const attendee of attendeesOf(vevent)) {
      const to = mailAddress(attendee.text)
      if (to.toLowerCase() !== address.toLowerCase()) deliver(ctx.state, address, to, 'REQUEST', vevent)
    }
  }
  return [el('calendarPublished', { UID: item.id, uid: item.uid })]
})

registerCalendarRequest('calendarCancel', (ctx, request) => {
  const calendar = openCalendarOf(ctx, request)
  const { mailbox } = calendar
  const item = itemById(mailbox, requiredAttr(request, 'UID'))
  if (!item) throw new SimError(`Event ${attr(request, 'UID')} not found`, 543)
  requireCalendarRight(ctx, calendar, 'd')
  const recurrenceId = attr(request, 'recurrenceId')
  if (recurrenceId) {
    if (!prop(item.series, 'rrule')) throw new SimError('The event does not repeat', 512)
    item.exdates.add(recurrenceId)
    item.exceptions.delete(recurrenceId)
  } else itemsOf(mailbox).delete(item.uid)
  if (attr(request, 'sendRequests') === 'yes') {
    for (const attendee of attendeesOf(item.series)) deliver(ctx.state, ctx.user.userName, mailAddress(attendee.text), 'CANCEL', item.series)
  }
})

function answerInvitation(ctx, request, declining) {
  const calendar = openCalendarOf(ctx, request)
  const { mailbox } = calendar
  const partstat = requiredAttr(request, 'PARTSTAT')
  if (!PARTSTATS.includes(partstat) || declining !== (partstat === 'DECLINED')) throw new SimError(`Invalid PARTSTAT ${partstat}`, 512)
  const { component } = carriedComponent(request)
  const address = ctx.user.userName
  const own = attendeesOf(component).find((attendee) => mailAddress(attendee.text).toLowerCase() === address.toLowerCase())
  if (!own) throw new SimError('You are not an attendee of this item', 550)
  own.attrs = [...own.attrs.filter(([name]) => name !== 'PARTSTAT'), ['PARTSTAT', partstat]]
  if (component.name === 'vevent') {
    const known = itemsOf(mailbox).has(prop(component, 'uid'))
    requireCalendarRight(ctx, calendar, declining ? (known ? 'd' : 'r') : known ? 'w' : 'i')
    if (declining) itemsOf(mailbox).delete(prop(component, 'uid'))
    else storeSeries(mailbox, component)
  }
  const organizer = organizerOf(component)
  if (attr(request, 'sendReply') === 'yes' && organizer) deliver(ctx.state, address, organizer, 'REPLY', withoutAttendeesBut(component, address))
}

registerCalendarRequest('calendarAccept', (ctx, request) => answerInvitation(ctx, request, false))
registerCalendarRequest('calendarDecline', (ctx, request) => answerInvitation(ctx, request, true))

registerCalendarRequest('calendarUpdate', (ctx, request) => {
  const calendar = openCalendarOf(ctx, request)
  const { mailbox } = calendar
  const { method, component } = carriedComponent(request)
  if (method !== 'REPLY') throw new SimError('Only replies can be filed', 512)
  const item = itemsOf(mailbox).get(prop(component, 'uid'))
  if (!item) throw new SimError(`Event ${prop(component, 'uid')} not found`, 543)
  requireCalendarRight(ctx, calendar, 'w')
  for (const answer of attendeesOf(component)) {
    const address = mailAddress(answer.text).toLowerCase()
    const stored = attendeesOf(item.series).find((attendee) => mailAddress(attendee.text).toLowerCase() === address)
    if (!stored) continue
    const partstat = answer.attrs.find(([name]) => name === 'PARTSTAT')?.[1] ?? 'NEEDS-ACTION'
    stored.attrs = [...stored.attrs.filter(([name]) => name !== 'PARTSTAT'), ['PARTSTAT', partstat]]
  }
})
