// Calendar sessions: a calendar or task mailbox is opened under a session name
// that the client chooses, and later calendar requests name that session. The
// simulator keeps no tasks, so a task search on an open session answers an
// empty list; events are areas/calendarEvents.mjs.
import { holdsRight, resolveMailbox } from '../mailboxAccess.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

/** Session name → mailbox path, per login session. */
function calendarsOf(session) {
  session.calendars ??= new Map()
  return session.calendars
}

function requiredAttr(request, name) {
  const value = attr(request, name)
  if (!value) throw new SimError(`Parameter ${name} is missing`, 512)
  return value
}

/** The mailbox of the open calendar session a request names. */
export function openCalendarOf({ state, session, user }, request) {
  const name = requiredAttr(request, 'calendar')
  const path = calendarsOf(session).get(name)
  if (path === undefined) throw new SimError(`Calendar ${name} has not been opened`, 540)
  const resolved = resolveMailbox(state, user, path)
  if (!resolved) throw new SimError(`Mailbox ${path} does not exist`, 541)
  return { name, mailbox: resolved.mailbox }
}

// Another account's calendar ("~owner/path") opens when its access list lets the user read it.
registerRequest('calendarOpen', ({ state, session, user }, request) => {
  const path = requiredAttr(request, 'mailbox')
  const name = requiredAttr(request, 'calendar')
  const calendars = calendarsOf(session)
  if (calendars.has(name)) throw new SimError(`Calendar ${name} has already been opened`, 542)
  const resolved = resolveMailbox(state, user, path)
  if (!resolved || !holdsRight(resolved, user, 'r')) throw new SimError(`Mailbox ${path} does not exist`, 541)
  calendars.set(name, path)
})

registerRequest('calendarClose', ({ session }, request) => {
  calendarsOf(session).delete(requiredAttr(request, 'calendar'))
})

registerRequest('findTasks', (ctx, request) => {
  openCalendarOf(ctx, request)
  return [el('tasks', { calendar: attr(request, 'calendar') })]
})
