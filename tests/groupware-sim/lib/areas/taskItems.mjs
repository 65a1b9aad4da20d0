// Tasks of an open task-list session: the search, reading one stored task,
// publishing (an organizer's publish sends the participants a request),
// cancelling, a participant's answer (accepting files the task in the
// participant's list and, when asked, sends the organizer a reply; "IN-PROCESS"
// is a participant's progress), and the organizer filing a participant's reply.
import { attendeesOf, mailAddress, organizerOf, prop, setProp, toMs } from '../calendarItems.mjs'
import { storeTask, taskById, taskElement, taskItemsOf } from '../taskItems.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'
import { answerOnTaskLists, openCalendarOf } from './calendars.mjs'
import { deliver, withoutAttendeesBut } from './calendarEvents.mjs'

const ANSWERS = ['ACCEPTED', 'TENTATIVE', 'DECLINED', 'IN-PROCESS']
const STATUSES = ['NEEDS-ACTION', 'IN-PROCESS', 'COMPLETED', 'CANCELLED']
const DATE = /^\d{8}(T\d{6}Z?)?$/

function requiredAttr(request, name) {
  const value = attr(request, name)
  if (!value) throw new SimError(`Parameter ${name} is missing`, 512)
  return value
}

/** The vtodo of the iCalendar document a request carries, with its method; checked as the server checks it. */
function carriedTask(request) {
  const calendar = request.children.find((child) => child.name === 'iCalendar')
  const vCalendar = calendar?.children.find((child) => child.name === 'vCalendar')
  const vtodo = vCalendar?.children.find((child) => child.name === 'vtodo')
  if (!vtodo || !prop(vtodo, 'uid')) throw new SimError('Invalid iCalendar data', 512)
  for (const name of ['due', 'dtstart']) {
    if (prop(vtodo, name) && !DATE.test(prop(vtodo, name))) throw new SimError(`Invalid iCalendar data: ${name}`, 512)
  }
  const percent = prop(vtodo, 'percent-complete')
  if (percent && !/^(100|[1-9]?[0-9])$/.test(percent)) throw new SimError('Invalid iCalendar data: percent-complete', 512)
  if (prop(vtodo, 'status') && !STATUSES.includes(prop(vtodo, 'status'))) throw new SimError('Invalid iCalendar data: status', 512)
  for (const attendee of attendeesOf(vtodo)) {
    if (!/^[^@\s]+@[^@\s]+$/.test(mailAddress(attendee.text))) throw new SimError(`Invalid attendee address ${attendee.text}`, 512)
  }
  return { method: (attr(vCalendar, 'method') ?? '').toUpperCase(), vtodo }
}

const partstatOf = (attendee) => attendee.attrs.find(([name]) => name === 'PARTSTAT')?.[1] ?? 'NEEDS-ACTION'
const setPartstat = (attendee, partstat) => {
  attendee.attrs = [...attendee.attrs.filter(([name]) => name !== 'PARTSTAT'), ['PARTSTAT', partstat]]
}

registerRequest('findTasks', (ctx, request) => {
  const { mailbox } = openCalendarOf(ctx, request)
  for (const name of ['timeFrom', 'timeTill']) {
    if (attr(request, name) && !DATE.test(attr(request, name))) throw new SimError(`Invalid ${name}`, 512)
  }
  const from = attr(request, 'timeFrom') ? toMs(attr(request, 'timeFrom')) : -Infinity
  const till = attr(request, 'timeTill') ? toMs(attr(request, 'timeTill')) : Infinity
  const withCompleted = attr(request, 'completed') === 'yes'
  const found = [...taskItemsOf(mailbox).values()].filter(({ vtodo }) => {
    if (!withCompleted && prop(vtodo, 'status') === 'COMPLETED') return false
    // A task without dates belongs to every window.
    const when = prop(vtodo, 'due') || prop(vtodo, 'dtstart')
    return !when || (toMs(when) >= from && toMs(when) <= till)
  })
  return [el('tasks', { calendar: attr(request, 'calendar') }, found.map((item) => taskElement(item, ctx.user.userName)))]
})

answerOnTaskLists('calendarRead', (ctx, request) => {
  const { mailbox } = openCalendarOf(ctx, request)
  const item = taskById(mailbox, requiredAttr(request, 'UID'))
  if (!item) throw new SimError(`Task ${attr(request, 'UID')} not found`, 543)
  const iCalendar = el('iCalendar', { xmlns: 'urn:ietf:params:xml:ns:xcal' }, [el('vCalendar', { method: 'PUBLISH' }, [item.vtodo])])
  const part = el('MIME', { type: 'text', subtype: 'calendar', partID: '1' }, [iCalendar])
  return [el('calendarItem', { UID: item.id }, [el('EMail', {}, [el('MIME', { type: 'multipart', subtype: 'mixed' }, [part])])])]
})

answerOnTaskLists('calendarPublish', (ctx, request) => {
  const { mailbox } = openCalendarOf(ctx, request)
  const { vtodo } = carriedTask(request)
  const address = ctx.user.userName
  const stored = taskItemsOf(mailbox).get(prop(vtodo, 'uid'))
  // Only the organizer changes a shared task; a participant answers instead.
  if (stored && organizerOf(stored.vtodo) && organizerOf(stored.vtodo).toLowerCase() !== address.toLowerCase()) {
    throw new SimError('Only the organizer can change this task', 550)
  }
  if (!organizerOf(vtodo) && attendeesOf(vtodo).length) vtodo.children.push(el('organizer', {}, 'MAILTO:' + address))
  const item = storeTask(mailbox, vtodo)
  if (attr(request, 'sendRequests') !== 'no') {
    for (const attendee of attendeesOf(vtodo)) {
      const to = mailAddress(attendee.text)
      if (to.toLowerCase() !== address.toLowerCase()) deliver(ctx.state, address, to, 'REQUEST', vtodo)
    }
  }
  return [el('calendarPublished', { UID: item.id, uid: item.uid })]
})

answerOnTaskLists('calendarCancel', (ctx, request) => {
  const { mailbox } = openCalendarOf(ctx, request)
  const item = taskById(mailbox, requiredAttr(request, 'UID'))
  if (!item) throw new SimError(`Task ${attr(request, 'UID')} not found`, 543)
  taskItemsOf(mailbox).delete(item.uid)
})

function answerTask(ctx, request, declining) {
  const { mailbox } = openCalendarOf(ctx, request)
  const partstat = requiredAttr(request, 'PARTSTAT')
  if (!ANSWERS.includes(partstat) || declining !== (partstat === 'DECLINED')) throw new SimError(`Invalid PARTSTAT ${partstat}`, 512)
  const { vtodo } = carriedTask(request)
  const address = ctx.user.userName
  const own = attendeesOf(vtodo).find((attendee) => mailAddress(attendee.text).toLowerCase() === address.toLowerCase())
  if (!own) throw new SimError('You are not an attendee of this item', 550)
  setPartstat(own, partstat)
  if (declining) taskItemsOf(mailbox).delete(prop(vtodo, 'uid'))
  else storeTask(mailbox, vtodo)
  const organizer = organizerOf(vtodo)
  if (attr(request, 'sendReply') === 'yes' && organizer) deliver(ctx.state, address, organizer, 'REPLY', withoutAttendeesBut(vtodo, address))
}

answerOnTaskLists('calendarAccept', (ctx, request) => answerTask(ctx, request, false))
answerOnTaskLists('calendarDecline', (ctx, request) => answerTask(ctx, request, true))

answerOnTaskLists('calendarUpdate', (ctx, request) => {
  const { mailbox } = openCalendarOf(ctx, request)
  const { method, vtodo } = carriedTask(request)
  if (method !== 'REPLY') throw new SimError('Only replies can be filed', 512)
  const item = taskItemsOf(mailbox).get(prop(vtodo, 'uid'))
  if (!item) throw new SimError(`Task ${prop(vtodo, 'uid')} not found`, 543)
  for (const answer of attendeesOf(vtodo)) {
    const address = mailAddress(answer.text).toLowerCase()
    const stored = attendeesOf(item.vtodo).find((attendee) => mailAddress(attendee.text).toLowerCase() === address)
    if (stored) setPartstat(stored, partstatOf(answer))
  }
  if (prop(vtodo, 'percent-complete')) setProp(item.vtodo, 'percent-complete', prop(vtodo, 'percent-complete'))
})
