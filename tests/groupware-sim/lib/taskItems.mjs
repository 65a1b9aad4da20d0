// The tasks of a task list as the server keeps them: one item per iCalendar
// UID holding its vtodo element as the client published it (or as an
// accepted request carried it), and the task element a search answers.
//
// A test seeds tasks on a mailbox's description ({mailboxClass: 'IPF.Task', tasks: [...]}):
//   {uid, summary, description?, priority?, percentComplete?, status?, dtStart?, due?,
//    organizer?, attendees?: [{email, partstat?, role?, name?}], extraXml?}
// `extraXml` is put into the vtodo as it is (properties the client does not know).
// Dates are the server's date texts; `organizer` and attendee e-mails are addresses.
import { attendeesOf, mailAddress, organizerOf, prop } from './calendarItems.mjs'
import { el, escapeXml, parseXml, serialize } from './xml.mjs'

export function taskItemsOf(mailbox) {
  if (!mailbox.taskItems) {
    mailbox.taskItems = new Map()
    mailbox.nextTaskId = 1
    for (const spec of mailbox.taskSpecs ?? []) storeTask(mailbox, vtodoFromSpec(spec))
  }
  return mailbox.taskItems
}

export function vtodoFromSpec(spec) {
  const text = (name, value) => (value === undefined || value === '' ? '' : `<${name}>${escapeXml(String(value))}</${name}>`)
  let xml = '<vtodo>' + text('uid', spec.uid) + text('summary', spec.summary ?? '') + text('description', spec.description)
  xml += text('priority', spec.priority ?? 5) + text('percent-complete', spec.percentComplete ?? 0) + text('status', spec.status)
  xml += text('dtstart', spec.dtStart) + text('due', spec.due)
  if (spec.organizer) xml += `<organizer>MAILTO:${escapeXml(spec.organizer)}</organizer>`
  for (const attendee of spec.attendees ?? []) {
    xml += `<attendee CN="${escapeXml(attendee.name ?? attendee.email)}" ROLE="${attendee.role ?? 'REQ-PARTICIPANT'}" PARTSTAT="${attendee.partstat ?? 'NEEDS-ACTION'}" RSVP="TRUE">MAILTO:${escapeXml(attendee.email)}</attendee>`
  }
  return parseXml(xml + (spec.extraXml ?? '') + '</vtodo>')
}

/** A new task, or the task of a known UID replaced; answers its item. */
export function storeTask(mailbox, vtodo) {
  const items = taskItemsOf(mailbox)
  const uid = prop(vtodo, 'uid')
  const existing = items.get(uid)
  if (existing) {
    existing.vtodo = vtodo
    return existing
  }
  const item = { id: String(mailbox.nextTaskId++), uid, vtodo }
  items.set(uid, item)
  return item
}

export function taskById(mailbox, id) {
  return [...taskItemsOf(mailbox).values()].find((item) => item.id === id) ?? null
}

/** The task element of a search answer. */
export function taskElement(item, userAddress) {
  const { vtodo } = item
  const attrs = { UID: item.id, itemUID: item.uid }
  if (prop(vtodo, 'priority')) attrs.priority = prop(vtodo, 'priority')
  attrs['percent-complete'] = prop(vtodo, 'percent-complete') || '0'
  if (prop(vtodo, 'dtstart')) attrs.timeFrom = prop(vtodo, 'dtstart')
  if (prop(vtodo, 'due')) attrs.due = prop(vtodo, 'due')
  if (prop(vtodo, 'status')) attrs.status = prop(vtodo, 'status')
  const organizer = organizerOf(vtodo)
  attrs.organizer = !organizer || organizer.toLowerCase() === userAddress.toLowerCase() ? 'yes' : 'no'
  attrs.attendees = String(attendeesOf(vtodo).length)
  return el('task', attrs, [el('summary', {}, prop(vtodo, 'summary'))])
}

/** What a test reads of a task list. */
export function describeTasks(mailbox) {
  return [...taskItemsOf(mailbox).values()].map(({ id, uid, vtodo }) => ({
    id,
    uid,
    summary: prop(vtodo, 'summary'),
    description: prop(vtodo, 'description'),
    priority: prop(vtodo, 'priority'),
    percentComplete: prop(vtodo, 'percent-complete'),
    status: prop(vtodo, 'status'),
    due: prop(vtodo, 'due'),
    organizer: organizerOf(vtodo),
    attendees: attendeesOf(vtodo).map((attendee) => ({
      email: mailAddress(attendee.text),
      partstat: attendee.attrs.find(([name]) => name === 'PARTSTAT')?.[1] ?? '',
      role: attendee.attrs.find(([name]) => name === 'ROLE')?.[1] ?? '',
    })),
    xml: serialize(vtodo),
  }))
}
