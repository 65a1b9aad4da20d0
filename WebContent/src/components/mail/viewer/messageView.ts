// What the reading pane shows of a message, worked out apart from the markup so the
// full-screen viewer, the conversation cards and printing show the same.
import { $t } from '../../../i18n'
import { messagePartUrl } from '../../../services/mail/composer/sessionUrls'
import { plainTextToHtml } from '../../../services/mail/display/plainTextToHtml'
import { sanitizeEmailHtml } from '../../../services/mail/display/sanitizeEmailHtml'
import type { ICalendarRequest, SmimeInfo, SyncRequest } from '../../../services/mail/list'
import { nativeMailboxOf } from '../../../services/mail/list'

/** The fields of a shown message the viewers read; the store's records carry more. */
export interface ShownMessage {
  uid: string
  folder: string
  from?: string
  to?: string
  cc?: string
  bcc?: string
  subject?: string
  date?: Date | string
  size?: number
  flags?: string[]
  read?: boolean
  flagged?: boolean
  htmlBody?: string
  textBody?: string
  attachments?: ShownAttachment[]
  smime?: SmimeInfo
  iCalendarRequest?: ICalendarRequest
  syncRequest?: SyncRequest
}

export interface ShownAttachment {
  filename: string
  type?: string
  size?: number
  partId: string
  contentID?: string
  innerEmail?: unknown
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;')
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
}

/** Messages of the native IMAP mode have no server part URL. */
export function isNativeMessage(message: Pick<ShownMessage, 'folder'>): boolean {
  return nativeMailboxOf(message.folder) !== undefined
}

export function partUrl(message: Pick<ShownMessage, 'folder' | 'uid'>, attachment: ShownAttachment): string {
  if (isNativeMessage(message)) return ''
  return messagePartUrl(message.folder || 'INBOX', message.uid, attachment.partId, attachment.filename)
}

/** "cid:" references, with or without angle brackets, pointed at the parts they name. */
export function withInlineParts(html: string, message: ShownMessage, withBrackets = true): string {
  let result = html
  for (const attachment of message.attachments ?? []) {
    const id = (attachment.contentID ?? '').replace(/^<|>$/g, '')
    if (!id) continue
    const url = partUrl(message, attachment)
    const pattern = withBrackets ? 'cid:(?:<' + escapeRegExp(id) + '>|' + escapeRegExp(id) + ')' : 'cid:' + escapeRegExp(id)
    result = result.replace(new RegExp(pattern, 'gi'), () => url)
  }
  return result
}

/** "YYYYMMDDTHHMMSS", UTC with a trailing "Z", as the locale's short date and time; other texts as they are. */
export function serverDateText(value: string | undefined): string {
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)$/.exec(value ?? '')
  if (!match) return value ?? ''
  const [y, mo, d, h, mi, s] = match.slice(1, 7).map(Number) as [number, number, number, number, number, number]
  const date = match[7] ? new Date(Date.UTC(y, mo - 1, d, h, mi, s)) : new Date(y, mo - 1, d, h, mi, s)
  return date.toLocaleString(undefined, { month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' })
}

function priorityText(priority: number): string {
  if (priority >= 1 && priority <= 3) return $t('viewer.priorityHigh')
  if (priority >= 7) return $t('viewer.priorityLow')
  return $t('viewer.priorityNormal')
}

/** The summary of an invitation or task request that carries no body of its own. */
export function calendarSummaryHtml(request: ICalendarRequest): string {
  const isTask = request.type === 'vtodo'
  const publish = request.method === 'PUBLISH'
  const heading = isTask ? (publish ? 'tasks.taskUpdate' : 'tasks.taskAssignment') : publish ? 'tasks.eventUpdate' : 'tasks.eventInvitation'
  const rows: [string, string][] = []
  const add = (key: string, value: string | undefined) => {
    if (value) rows.push([$t(key), value])
  }
  add('viewer.icalSummary', request.summary)
  const organizer = request.organizer
  if (organizer && (organizer.name || organizer.email))
    add('viewer.icalOrganizer', (organizer.name || organizer.email) + (organizer.email ? ' <' + organizer.email + '>' : ''))
  add('viewer.icalStarts', serverDateText(request.dtStart))
  add('viewer.icalDue', serverDateText(request.due))
  if (request.percentComplete !== undefined && request.percentComplete !== null) add('viewer.icalComplete', request.percentComplete + '%')
  if (request.priority) add('viewer.icalPriority', priorityText(Number(request.priority)))
  add('viewer.icalStatus', request.status)
  const attendees = (request.attendees ?? []).map(
    (attendee) =>
      (attendee.name || attendee.email) + (attendee.email ? ' <' + attendee.email + '>' : '') + (attendee.partstat ? ' — ' + attendee.partstat : ''),
  )
  const cells = rows.map(([label, value]) => `<tr><th align="left">${escapeHtml(label)}</th><td>${escapeHtml(value)}</td></tr>`)
  if (attendees.length > 0) {
    cells.push(`<tr><th align="left">${escapeHtml($t('viewer.icalAttendees'))}</th><td>${attendees.map(escapeHtml).join('<br>')}</td></tr>`)
  }
  return `<h3>${escapeHtml($t(heading))}</h3><table>${cells.join('')}</table>`
}

/** The body the viewer shows, already sanitised; empty when there is none. */
export function shownBodyHtml(message: ShownMessage, showHtml: boolean): string {
  if (showHtml && message.htmlBody) return sanitizeEmailHtml(withInlineParts(message.htmlBody, message))
  if (message.textBody) return plainTextToHtml(message.textBody)
  if (message.iCalendarRequest) return calendarSummaryHtml(message.iCalendarRequest)
  return ''
}

export function isDraft(message: Pick<ShownMessage, 'folder' | 'flags'>): boolean {
  const folder = (message.folder ?? '').toLowerCase()
  return folder === 'drafts' || folder.endsWith('/drafts') || (message.flags ?? []).includes('Draft')
}

export function messageDate(value: Date | string | undefined): Date | null {
  if (!value) return null
  const date = value instanceof Date ? value : new Date(value)
  return Number.isNaN(date.getTime()) ? null : date
}

/** Weekday, day, month name, year, hour and minute in the locale's long form. */
export function longDateText(value: Date | string | undefined): string {
  const date = messageDate(value)
  if (!date) return ''
  return date.toLocaleString(undefined, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric', hour: '2-digit', minute: '2-digit' })
}

/**
 * The "verified by" line of a signed message. Only the server's signature check (a
 * signer certificate in the message record) earns it: a signed structure alone proves nothing.
 */
export function verifiedSignerText(smime: SmimeInfo | undefined): string | null {
  if (!smime?.signed || !smime.verified) return null
  const name = smime.signerName ?? ''
  const email = smime.signerEmail ?? ''
  let text = name || email || $t('viewer.unknown')
  if (name && email) text += ' <' + email + '> '
  if (smime.digestAlgorithm) text += ' (' + smime.digestAlgorithm + ') '
  return text
}

/** An address as the composer takes it: "Name <address>", or the bare address. */
export function addressText(name: string, email: string): string {
  return name ? name + ' <' + email + '>' : email
}
