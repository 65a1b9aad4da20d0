// Following the INBOX for invitations: a scan when the watch starts and one
// scan 500 ms after a burst of INBOX changes. The calendar store watches for
// events, the tasks store for tasks; each keeps its own found set and scan
// counter, so a found request is offered once until it is answered or the
// store is reset.
import { getTARNELClient } from '../../core/tarnel'
import { onMailboxModified } from '../../mail/mailboxes/folderSync'
import type { ICalendarRequest } from '../../mail/list'
import { replyComesFromAttendee, scanInbox, type FoundRequest } from './invitations'

/** Delay between an INBOX change and the scan it causes. */
export const INBOX_SCAN_DELAY_MS = 500

export interface InboxWatch {
  /** Subscribes once and scans at once; a second start does nothing. */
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
  let unsubscribe: (() => void) | null = null
  let timer: ReturnType<typeof setTimeout> | null = null
  let counter = 0

  async function scan(): Promise<void> {
    const found = await scanInbox(handlePrefix + String(counter++), type, foundUids)
    for (const result of found) {
      foundUids.add(result.iCalUid)
      offer(result)
    }
  }

  function schedule(mailbox: unknown): void {
    if (mailbox !== 'INBOX' || timer) return
    timer = setTimeout(() => {
      timer = null
      void scan()
    }, INBOX_SCAN_DELAY_MS)
  }

  return {
    start() {
      if (unsubscribe) return
      // The mail view relays mailbox changes only while it follows folders; the
      // server's own notice is heard too, so invitations arrive on every screen.
      const unsubscribers = [onMailboxModified(schedule), getTARNELClient().onAsync('mailboxModified', (element) => schedule(element.mailbox))]
      unsubscribe = () => unsubscribers.forEach((each) => each())
      void scan()
    },
    forget(iCalUid) {
      foundUids.delete(iCalUid)
    },
    reset() {
      unsubscribe?.()
      unsubscribe = null
      if (timer) clearTimeout(timer)
      timer = null
      counter = 0
      foundUids.clear()
    },
  }
}

/** What every offered invitation carries, whatever it is for. */
export function offeredRequest(result: FoundRequest): {
  emailUid: string
  allEmailUids: string[]
  iCalUid: string
  iCalendarXml: string
  summary: string
  method: string
  organizer?: ICalendarRequest['organizer']
  attendees?: ICalendarRequest['attendees']
  dtStart?: string
  timestamp: number
  sender: string
  forged: boolean
} {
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
    // A reply whose sender is not the attendee it speaks for: shown, never applied.
    forged: request.method === 'REPLY' && !replyComesFromAttendee(request, result.sender),
  }
}
