// Stored message parts as the server serves them to a session:
//   GET /Session/<id>/MIME/<mailbox>-MM-1/<uid>-<partID>-B/<name>  one part's bytes with its own type
//   GET /Session/<id>/MIME/<mailbox>/<uid>-P.txt                    the message's source as text
//   GET /Session/<id>/MIME/<mailbox>/<uid>/                         the whole message, to attach it
// The mailbox is URI-encoded as one segment. A part's bytes are the test's `partContents`
// entry for its part ID, else the text of its MIME element.
import { send } from './http.mjs'
import { holdsRight, resolveMailbox } from './mailboxAccess.mjs'
import { attr, parseXml } from './xml.mjs'
import { findSession } from './state.mjs'
import { handleEventPart } from './eventParts.mjs'

function findPart(element, partId) {
  if (element.name === 'MIME' && attr(element, 'partID') === partId) return element
  for (const child of element.children) {
    const found = findPart(child, partId)
    if (found) return found
  }
  return null
}

function messageSource(message) {
  const lines = [`From: ${message.from}`]
  if (message.to.length) lines.push(`To: ${message.to.join(', ')}`)
  if (message.cc.length) lines.push(`Cc: ${message.cc.join(', ')}`)
  lines.push(`Subject: ${message.subject}`, `Message-ID: <${message.uid}@sim.example>`, '', message.mime)
  return lines.join('\r\n')
}

export function handleMessagePart(state, req, res, urlID, rest) {
  const session = findSession(state, urlID)
  if (!session || session.ended) return send(req, res, session?.ended ?? 404, 'Session not found', 'text/plain')
  const part = /^([^/]+)-MM-1\/(\d+)-([0-9.]+)-B\/[^/]+$/.exec(rest)
  const source = /^([^/]+)\/(\d+)-P\.txt$/.exec(rest)
  const whole = /^([^/]+)\/(\d+)\/$/.exec(rest)
  const match = part ?? source ?? whole
  if (!match && handleEventPart(state, session, req, res, rest)) return
  if (!match) return send(req, res, 404, 'Not found', 'text/plain')
  let path
  try {
    path = decodeURIComponent(match[1])
  } catch {
    return send(req, res, 400, 'Bad path', 'text/plain')
  }
  const resolved = resolveMailbox(state, session.user, path)
  if (!resolved || !holdsRight(resolved, session.user, 'r')) return send(req, res, 404, 'Mailbox not found', 'text/plain')
  const message = resolved.mailbox.messages.get(Number(match[2]))
  if (!message) return send(req, res, 404, 'Message not found', 'text/plain')
  if (source) return send(req, res, 200, messageSource(message), 'text/plain; charset=utf-8')
  if (whole) return send(req, res, 200, messageSource(message), 'message/rfc822')
  const partId = match[3]
  const element = findPart(parseXml(message.mime), partId)
  if (!element) return send(req, res, 404, 'Part not found', 'text/plain')
  const type = `${attr(element, 'type') ?? 'application'}/${attr(element, 'subtype') ?? 'octet-stream'}`
  const stored = message.partContents?.[partId]
  send(req, res, 200, stored !== undefined ? Buffer.from(stored) : element.text, type)
}
