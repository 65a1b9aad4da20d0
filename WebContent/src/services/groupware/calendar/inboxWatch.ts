// Following the INBOX for invitations: a scan when the watch starts and one
// scan 500 ms after a burst of INBOX changes. The calendar store watches for
// events, the tasks store for tasks; each keeps its own found set and scan
// counter, so a found request is offered once until it is answered or the
// store is reset.
import { createClientBinding } from '../../core/tarnel/clientBinding'
import type { ICalendarRequest } from '../../mail/list'
import { onMailboxChange } from '../mailboxChanges'
import { replyComesFromAttendee, scanInbox, type FoundRequest } from './invitations'

/** Delay between an INBOX change and the scan it causes. */
export const INBOX_SCAN_DELAY_MS = 500

export interface InboxWatch {
  /**
   * Subscribes and scans at once; a second start in the same session does nothing,
   * a start in a new session (a silent login) binds there and scans what came meanwhile.
   */
  start(): void
  /** Lets an answered request be offered again by a later scan. */
  forget(iCalUid: string): void
  /** Ends the subscriptions and the pending scan and forgets what was found. */
  reset(): void
}

/**
 * A watch whose scans open the INBOX under `handlePrefix` + the scan counter and
 * hand each request of `type` not found before to `offer`.
 */
export function createInboxWatch(handlePrefix: string, type: 'vevent' | 'vtodo', offer: (found: FoundRequest) => void): InboxWatch {
  const foundUids = new Set<string>()
  let timer: ReturnType<typeof setTimeout> | null = null
  let counter = 0

  async function scan(): Promise<void> {
    const found = await scanInbox(handlePrefix + String(counter++), type, foundUids)
    for (const result of found) {
      foundUids.add(result.iCalUid)
      offer(result)
    }
  }

  function schedule(mailbox: string): void {
    if (mailbox !== 'INBOX' || timer) return
    timer = setTimeout(() => {
      timer = null
      void scan()
    }, INBOX_SCAN_DELAY_MS)
  }

  // Invitations arrive on every screen, not only while the mail view relays mailbox changes.
  const binding = createClientBinding((client) => onMailboxChange(client, schedule))

  return {
    start() {
      if (binding.bind()) void scan()
    },
    forget(iCalUid) {
      foundUids.delete(iCalUid)
    },
    reset() {
      binding.release()
      if (timer) clearTimeout(timer)
      timer = null
      counter = 0
      foundUids.clear()
    },
  }
}

/** What every offered invitation carries, whatever it is for. */
export interface OfferedRequest {
  /** The newest message carrying the request. */
  emailUid: string
  /** Every message carrying the same iCalendar UID. */
  allEmailUids: string[]
  iCalUid: string
  iCalendarXml: string
  summary: string
  method: string
  organizer?: ICalendarRequest['organizer']
  attendees?: ICalendarRequest['attendees']
  dtStart?: string
  /** When it was found (ms). */
  timestamp: number
  /** The address the message came from. */
  sender: string
  /** A reply whose sender is not the attendee it speaks for: shown, never applied. */
  forged: boolean
}

export function offeredRequest(result: FoundRequest): OfferedRequest {
  const request = result.request
  return {
    emailUid: result.emailUids[0]!,
    allEmailUids: result.emailUids,
    iCalUid: result.iCalUid,
    iCalendarXml: request.iCalendarXml,
    summary: request.summary,
    method: request.method,
    organizer: request.organizer,
    attendees: request.attendees,
    dtStart: request.dtStart,
    timestamp: Date.now(),
    sender: result.sender,
    forged: request.method === 'REPLY' && !replyComesFromAttendee(request, result.sender),
  }
}
