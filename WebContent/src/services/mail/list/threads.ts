// Conversations of message summaries, grouped by the engine. The page keeps
// dates as date values, the engine reads and writes them as text: they cross
// as local wall-clock text, the form the engine orders by, and come back as
// date values.
import { buildThreads, removeEmailFromThread, reviveEmailDate, type DatedRecord } from '../../core/engine/mail'
import type { EmailSummary } from './types'

/** A summary as the page holds it, or as the engine wrote it (date still text). */
export type ThreadEmail = Omit<EmailSummary, 'date'> & { date: Date | string }

export interface ConversationThread {
  id: string
  normalizedSubject: string
  /** Oldest first. */
  emails: EmailSummary[]
  latestEmail: EmailSummary
  unreadCount: number
  totalCount: number
  hasAttachment: boolean
  participants: string[]
  folders: string[]
}

const twoDigits = (value: number) => String(value).padStart(2, '0')

/** YYYY-MM-DDTHH:MM:SS in local time; the empty text for a date that is none. */
function localDateText(date: Date): string {
  if (Number.isNaN(date.getTime())) return ''
  return (
    `${String(date.getFullYear()).padStart(4, '0')}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}` +
    `T${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}:${twoDigits(date.getSeconds())}`
  )
}

function engineEmail(email: ThreadEmail): ThreadEmail {
  return email.date instanceof Date ? { ...email, date: localDateText(email.date) } : email
}

function engineThread(thread: ConversationThread) {
  return { ...thread, emails: thread.emails.map(engineEmail), latestEmail: engineEmail(thread.latestEmail) }
}

type EngineThread = { emails: DatedRecord[]; latestEmail: DatedRecord }

function revivedThreads(threads: EngineThread[]): ConversationThread[] {
  for (const thread of threads) {
    thread.emails.forEach((email) => reviveEmailDate(email))
    reviveEmailDate(thread.latestEmail)
  }
  return threads as unknown as ConversationThread[]
}

/** The summaries grouped into conversations, newest conversation first. */
export function buildConversationThreads(emails: readonly ThreadEmail[]): ConversationThread[] {
  return revivedThreads(buildThreads<EngineThread>(emails.map(engineEmail)))
}

/** The conversations without the message (UID in that folder); a conversation left empty is dropped. */
export function removeFromThreads(threads: readonly ConversationThread[], uid: string, folder: string): ConversationThread[] {
  return revivedThreads(removeEmailFromThread<EngineThread>(threads.map(engineThread), uid, folder))
}
