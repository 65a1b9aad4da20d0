// Calendar sessions: a calendar or task mailbox is opened under a session name
// that the client chooses, and later calendar requests name that session.
// Events are areas/calendarEvents.mjs, tasks areas/taskItems.mjs: the requests
// both answer (read, publish, cancel, accept, decline, update) go to the task
// area when the session's mailbox is a task list.
import { holdsRight, resolveMailbox } from '../mailboxAccess.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr } from '../xml.mjs'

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
  return { name, path, mailbox: resolved.mailbox, resolved }
}

/**
 * Refuses a change to another account's calendar that its access list does not
 * grant: "i" to add an item, "w" to change one, "d" to remove one. Opening needed
 * only "r", so a calendar shared read-only opens and lists but takes no writes.
 */
export function requireCalendarRight(ctx, calendar, right) {
  if (!holdsRight(calendar.resolved, ctx.user, right)) throw new SimError(`Permission denied on ${calendar.path}`, 545)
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

const taskAnswers = new Map()

/** The task area's own answer to a calendar request on a task list's session. */
export function answerOnTaskLists(name, handler) {
  taskAnswers.set(name, handler)
}

/** Registers a calendar request that a task list's session answers through the task area. */
export function registerCalendarRequest(name, eventHandler) {
  registerRequest(name, (ctx, request) => {
    const taskHandler = taskAnswers.get(name)
    if (taskHandler && openCalendarOf(ctx, request).mailbox.mailboxClass === 'IPF.Task') return taskHandler(ctx, request)
    return eventHandler(ctx, request)
  })
}
