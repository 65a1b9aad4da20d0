// Invitations, updates and replies that arrive as mail with a calendar part:
// finding them among the newest INBOX messages, and answering them through the
// server's calendar requests, which file the item and send the reply. The
// invitation messages are removed once answered.
import { extractCalendarRequest, getFolderHandle, uidListBody, type ICalendarRequest } from '../../mail/list'
import { serializeXmlNode } from '../../core/engine/protocol'
import { getTARNELClient, xmlEscape, type TARNELElement } from '../../core/tarnel'
import { withCalendarSession, withTaskSession } from '../calendarSessions'
import { requestInLocalTime } from './events'

/** How many of the newest INBOX messages a scan reads. */
export const SCAN_DEPTH = 15
const SCAN_READ_LIMIT = '100000'

export type Partstat = 'ACCEPTED' | 'TENTATIVE' | 'DECLINED'

/** One request found in the INBOX, with every message that carries it (newest UID first). */
export interface FoundRequest {
  iCalUid: string
  emailUids: string[]
  request: ICalendarRequest
  /** The address the newest carrying message came from. */
  sender: string
}

function fromAddress(data: TARNELElement[]): string {
  for (const element of data) {
    const email = element._children?.find((child) => child._tagName === 'EMail')
    const from = email?._children?.find((child) => child._tagName === 'From')
    if (from?._text) return from._text.replace(/^.*<([^>]*)>.*$/, '$1').trim()
  }
  return ''
}

/**
 * Reads the newest INBOX messages under a scan handle of its own and answers
 * the requests of the wanted kind whose UID is not yet known. A message that
 * cannot be read is passed over; any other failure ends the scan with what
 * it found.
 */
export async function scanInbox(handle: string, type: 'vevent' | 'vtodo', known: ReadonlySet<string>): Promise<FoundRequest[]> {
  const client = getTARNELClient()
  type Carriers = { uids: string[]; byUid: Map<string, { request: ICalendarRequest; sender: string }> }
  const found = new Map<string, Carriers>()
  try {
    await client.request('folderOpen', { mailbox: 'INBOX', folder: handle, sortField: 'INTERNALDATE', sortOrder: 'desc' })
    const { data } = await client.request('folderBrowse', {
      folder: handle,
      requestBody: client.formRequestBody({ xml: { node: 'index', atts: { from: '0', till: String(SCAN_DEPTH - 1) } } }),
    })
    const uids = data
      .filter((element) => element._tagName === 'folderReport' && typeof element.UID === 'string')
      .map((element) => element.UID as string)
    for (const uid of uids) {
      let answer: TARNELElement[]
      try {
        answer = (await client.request('folderRead', { folder: handle, UID: uid, totalSizeLimit: SCAN_READ_LIMIT })).data
      } catch {
        continue
      }
      const read = extractCalendarRequest(answer)
      if (!read || read.type !== type || !read.uid || known.has(read.uid)) continue
      const request = requestInLocalTime(read, answer)
      const entry: Carriers = found.get(request.uid) ?? { uids: [], byUid: new Map() }
      entry.uids.push(uid)
      entry.byUid.set(uid, { request, sender: fromAddress(answer) })
      found.set(request.uid, entry)
    }
  } catch {
    // what was found so far still counts; the next INBOX change scans again
  } finally {
    await client.request('folderClose', { folder: handle }).catch(() => undefined)
  }
  return [...found].map(([iCalUid, entry]) => {
    const emailUids = [...entry.uids].sort((a, b) => Number(b) - Number(a))
    const newest = entry.byUid.get(emailUids[0]!)!
    return { iCalUid, emailUids, request: newest.request, sender: newest.sender }
  })
}

/**
 * A reply may change the organizer's event only when it comes from the
 * attendee it answers for: anyone can send a message that claims another
 * attendee's answer.
 */
export function replyComesFromAttendee(request: Pick<ICalendarRequest, 'attendees'>, sender: string): boolean {
  const attendees = request.attendees ?? []
  const from = sender.trim().toLowerCase()
  return from !== '' && attendees.length > 0 && attendees.every((attendee) => attendee.email.trim().toLowerCase() === from)
}

function copyMimeElements(folder: string, messageUid: string, request: ICalendarRequest): string {
  return (request.attachmentParts ?? [])
    .map((part) => `<copyMIME folder="${xmlEscape(folder)}" UID="${xmlEscape(messageUid)}" partID="${xmlEscape(part.partId)}"/>`)
    .join('')
}

/** Removes messages from the INBOX at once; failures are left alone, the answer stands. */
export async function removeInboxMessages(folder: string, uids: readonly string[]): Promise<void> {
  if (uids.length === 0) return
  await getTARNELClient()
    .request('messageRemove', { folder, mode: 'Immediately', requestBody: uidListBody(uids) })
    .catch(() => undefined)
}

export interface EventAnswer {
  calendarMailbox: string
  partstat: Partstat
  request: ICalendarRequest
  /** Newest first; the first is the message answered. */
  emailUids: readonly string[]
  /** The mailbox the messages lie in (the INBOX when not given). */
  mailbox?: string
}

/**
 * Answers an event request (files it with the user's answer and tells the
 * organizer) or files an attendee's reply into the organizer's event; then
 * removes every message that carried it. Failures of the answer propagate.
 */
export async function answerEventRequest(answer: EventAnswer): Promise<void> {
  const folder = await getFolderHandle(answer.mailbox ?? 'INBOX')
  const [messageUid, ...copies] = answer.emailUids
  const client = getTARNELClient()
  await withCalendarSession(answer.calendarMailbox, async (calendar) => {
    if (answer.request.method === 'REPLY') {
      await client.request('calendarUpdate', { calendar, sendReply: 'yes', folder, body: answer.request.iCalendarXml })
      return
    }
    const name = answer.partstat === 'DECLINED' ? 'calendarDecline' : 'calendarAccept'
    const body = answer.request.iCalendarXml + (messageUid ? copyMimeElements(folder, messageUid, answer.request) : '')
    await client.request(name, { calendar, PARTSTAT: answer.partstat, sendReply: 'yes', folder, body })
  })
  if (messageUid) await removeInboxMessages(folder, [messageUid])
  await removeInboxMessages(folder, copies)
}

export interface TaskRequestOptions {
  sendReply?: boolean
  iCalendarXml?: string
  taskData?: { itemUID?: string }
  inboxFolder?: string
  inboxMessageUID?: string
}

/** The stored task's iCalendar element, written out, for answering from the task itself. */
async function storedTaskXml(session: string, itemUID: string): Promise<string> {
  const { data } = await getTARNELClient().request('calendarRead', { calendar: session, UID: itemUID, totalSizeLimit: SCAN_READ_LIMIT })
  for (const element of data) {
    const holder = findCalendarElement(element)
    if (holder) return serializeXmlNode(holder)
  }
  throw new Error('The task could not be read')
}

function findCalendarElement(element: TARNELElement): TARNELElement | null {
  if (element._tagName === 'iCalendar') return element
  for (const child of element._children ?? []) {
    const found = findCalendarElement(child)
    if (found) return found
  }
  return null
}

/** Answers a task assignment on the task list's session and removes the message that carried it. */
export async function respondToTaskRequest(taskMailbox: string, partstat: Partstat, options: TaskRequestOptions = {}): Promise<void> {
  const client = getTARNELClient()
  await withTaskSession(taskMailbox, async (calendar) => {
    let body = options.iCalendarXml ?? ''
    if (!body && options.taskData?.itemUID) body = await storedTaskXml(calendar, options.taskData.itemUID)
    await client.request(partstat === 'DECLINED' ? 'calendarDecline' : 'calendarAccept', {
      calendar,
      PARTSTAT: partstat,
      sendReply: options.sendReply ? 'yes' : undefined,
      folder: options.inboxFolder,
      body,
    })
  })
  if (options.inboxFolder && options.inboxMessageUID) await removeInboxMessages(options.inboxFolder, [options.inboxMessageUID])
}
