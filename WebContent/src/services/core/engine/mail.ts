// The engine's mail-message exports: summaries and whole messages read from the
// server's answers, flags, conversations, address lists, signatures and the
// search program's hits. Records cross as JSON text; dates come back as text
// and are turned into date values here.
import type { TARNELElement } from '../tarnel'
import { getEngine } from './engine'

export interface DatedRecord {
  date?: string | Date
  [key: string]: unknown
}

/** Turns a record's `date` text into a date (now, when the text is empty). */
export function reviveEmailDate<T extends DatedRecord>(record: T): T {
  if (typeof record.date === 'string') {
    ;(record as DatedRecord).date = record.date ? new Date(record.date) : new Date()
  }
  return record
}

/** The summary of one folderReport element; null for a placeholder or an unreadable item. */
export function toEmailSummary(item: TARNELElement, folder: string): DatedRecord | null {
  const answer = getEngine().parseEmailSummary(JSON.stringify(item), folder)
  if (answer === 'null' || answer.includes('"_error"')) return null
  return reviveEmailDate(JSON.parse(answer) as DatedRecord)
}

/** The whole message of a read's answer, its date still the engine's text. */
export function parseFullEmail<T>(data: TARNELElement[], folder: string, uid: string): T {
  return JSON.parse(getEngine().parseFullEmail(JSON.stringify(data), folder, uid)) as T
}

/** The invitation an element of a message carries; null when none. */
export function extractICalendarRequest<T>(element: TARNELElement): T | null {
  return JSON.parse(getEngine().extractICalendarRequest(JSON.stringify(element))) as T | null
}

/** The flags a message really carries: the server's list without its "-" entries. */
export function resolveFlags(flags: readonly string[]): string[] {
  return JSON.parse(getEngine().resolveFlags(JSON.stringify(flags))) as string[]
}

/** Conversations of summaries (dates as the engine's text), as the engine's records. */
export function buildThreads<T>(emails: readonly unknown[]): T[] {
  return JSON.parse(getEngine().buildThreads(JSON.stringify(emails))) as T[]
}

/** The conversations without the message (UID in that folder). */
export function removeEmailFromThread<T>(threads: readonly unknown[], uid: string, folder: string): T[] {
  return JSON.parse(getEngine().removeEmailFromThread(JSON.stringify(threads), uid, folder)) as T[]
}

/** The single addresses of an address list; commas inside quotes or angle brackets do not split. */
export function splitAddresses(text: string): string[] {
  return JSON.parse(getEngine().splitAddresses(text)) as string[]
}

export function parseEmailSignature<T = Record<string, unknown>>(textBody: string, senderName: string, senderEmail: string): T {
  return JSON.parse(getEngine().parseEmailSignature(textBody, senderName, senderEmail)) as T
}

/** The server's dictionary of search hits: mailbox → UIDs. */
export function parseQVXDictionary(text: string): Record<string, number[]> {
  return JSON.parse(getEngine().parseQVXDictionary(text)) as Record<string, number[]>
}

/** One search hit as the engine's search-result record (its date still the server's text). */
export function processResultMessage<T = Record<string, unknown>>(message: unknown): T {
  return JSON.parse(getEngine().processResultMessage(JSON.stringify(message ?? null))) as T
}
