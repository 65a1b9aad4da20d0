// Events and tasks are reached through calendar sessions: a calendar or task
// mailbox is opened once under a name of the page's choosing, and every later
// calendar request names that session. Names carry a counter that grows with
// every open attempt, so a name is never used twice within a login and a
// session the server still holds never collides with a new one.
import { errorText } from '../core/errorText'
import { registerReset } from '../core/resetRegistry'
import { getTARNELClient } from '../core/tarnel'

/** Pause between closing a session name the server still holds and opening it again. */
export const REOPEN_PAUSE_MS = 50

const pause = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

function isAlreadyOpenedError(error: unknown): boolean {
  const text = errorText(error, '')
  return text.includes('already') && text.includes('opened')
}

/** The server forgot the session (it timed out or was closed elsewhere). */
function isSessionLostError(error: unknown): boolean {
  return errorText(error, '').includes('has not been opened')
}

/** The sessions of one kind (events or tasks), by mailbox path. */
class CalendarSessionTable {
  private readonly sessions = new Map<string, string>()
  private counter = 0
  // Bumped by every reset: an open that settles after logout must not leave
  // its session behind for the next login, which the server never gave it.
  private generation = 0

  constructor(private readonly tag: string) {}

  async open(mailbox: string, force = false): Promise<string> {
    if (force) this.sessions.delete(mailbox)
    const cached = this.sessions.get(mailbox)
    if (cached !== undefined) return cached
    const calendar = mailbox + this.tag + String(this.counter++)
    const openedIn = this.generation
    const client = getTARNELClient()
    const args = { mailbox, calendar, encrypted: 'false' }
    try {
      await client.request('calendarOpen', args)
    } catch (error) {
      if (!isAlreadyOpenedError(error)) throw error
      await client.request('calendarClose', { calendar }).catch(() => undefined)
      await pause(REOPEN_PAUSE_MS)
      await client.request('calendarOpen', args)
    }
    if (openedIn === this.generation) this.sessions.set(mailbox, calendar)
    return calendar
  }

  session(mailbox: string): string | undefined {
    return this.sessions.get(mailbox)
  }

  forget(mailbox: string, session?: string): void {
    if (session === undefined || this.sessions.get(mailbox) === session) this.sessions.delete(mailbox)
  }

  /** Runs a request on the mailbox's session; a session the server lost is opened anew once. */
  async use<T>(mailbox: string, request: (session: string) => Promise<T>): Promise<T> {
    const session = await this.open(mailbox)
    try {
      return await request(session)
    } catch (error) {
      if (!isSessionLostError(error)) throw error
      this.forget(mailbox, session)
      return request(await this.open(mailbox))
    }
  }

  reset(): void {
    this.generation += 1
    this.sessions.clear()
    this.counter = 0
  }
}

const eventSessions = new CalendarSessionTable('-CM-')
const taskSessions = new CalendarSessionTable('-TM-')

/** The event session of a calendar mailbox, opened when there is none (or anew when forced). */
export function openCalendar(mailbox: string, force = false): Promise<string> {
  return eventSessions.open(mailbox, force)
}

/** Closes the calendar's session on the server, when one is open, and forgets it. */
export async function closeCalendar(mailbox: string): Promise<void> {
  const session = eventSessions.session(mailbox)
  if (session === undefined) return
  await getTARNELClient()
    .request('calendarClose', { calendar: session })
    .catch(() => undefined)
  eventSessions.forget(mailbox, session)
}

/** The task session of a task mailbox, opened when there is none. */
export function openTaskCalendar(mailbox: string): Promise<string> {
  return taskSessions.open(mailbox)
}

/** Runs an event request (findEvents, ...) on the calendar's session, reopening a lost one once. */
export function withCalendarSession<T>(mailbox: string, request: (session: string) => Promise<T>): Promise<T> {
  return eventSessions.use(mailbox, request)
}

/** Runs a task request (findTasks, ...) on the task mailbox's session, reopening a lost one once. */
export function withTaskSession<T>(mailbox: string, request: (session: string) => Promise<T>): Promise<T> {
  return taskSessions.use(mailbox, request)
}

/** Forgets every event session and starts names at 0 again; the server ends them with the login. */
export function forgetCalendarSessions(): void {
  eventSessions.reset()
}

/** Forgets every task session and starts names at 0 again. */
export function forgetTaskSessions(): void {
  taskSessions.reset()
}

registerReset('calendarSessions', () => {
  forgetCalendarSessions()
  forgetTaskSessions()
})
