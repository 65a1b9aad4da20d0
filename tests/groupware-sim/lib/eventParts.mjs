// Files stored with an event, as the server serves them to a session:
//   GET /Session/<id>/MIME/<calendar session>/<item UID>-<partID>-B/<name>
// The calendar session is one the login session opened (URI-encoded as one segment);
// reading needs the read right on its calendar, as reading the event does.
import { itemById } from './calendarItems.mjs'
import { send } from './http.mjs'
import { holdsRight, resolveMailbox } from './mailboxAccess.mjs'

/** The MIME parts of an event's files: partID 2 on, after the calendar text (part 1). */
export function eventFileParts(item) {
  return (item.files ?? []).map((file, index) => ({
    partID: String(index + 2),
    type: file.type ?? 'application',
    subtype: file.subtype ?? 'octet-stream',
    'disposition-filename': file.name,
    estimatedSize: String(Buffer.byteLength(file.content ?? '')),
  }))
}

/** Answers the request when it names a file of an event; false when the path is not of that form. */
export function handleEventPart(state, session, req, res, rest) {
  const match = /^([^/]+)\/([^/]+)-([0-9]+)-B\/[^/]+$/.exec(rest)
  if (!match) return false
  let name
  let itemId
  try {
    name = decodeURIComponent(match[1])
    itemId = decodeURIComponent(match[2])
  } catch {
    send(req, res, 400, 'Bad path', 'text/plain')
    return true
  }
  const path = session.calendars?.get(name)
  if (path === undefined) return false
  const resolved = resolveMailbox(state, session.user, path)
  if (!resolved || !holdsRight(resolved, session.user, 'r')) {
    send(req, res, 404, 'Mailbox not found', 'text/plain')
    return true
  }
  const item = itemById(resolved.mailbox, itemId)
  const index = Number(match[3]) - 2
  const file = item?.files?.[index]
  if (!file) {
    send(req, res, 404, 'Part not found', 'text/plain')
    return true
  }
  send(req, res, 200, Buffer.from(file.content ?? ''), `${file.type ?? 'application'}/${file.subtype ?? 'octet-stream'}`)
  return true
}
