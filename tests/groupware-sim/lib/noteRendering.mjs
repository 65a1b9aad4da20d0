// The server's rendering of a stored message as an HTML page:
//   GET /Session/<id>/FORMAT/tervalo/<folder handle>/<uid>
// The handle must be open in the session. The page holds the header fields
// (class "rfcfieldname" and the value beside it) and the text body (class
// "letterText"); a test can set a message's whole page with `rendering`.
import { send } from './http.mjs'
import { findSession } from './state.mjs'
import { attr, escapeXml, parseXml } from './xml.mjs'
import { reachableMailbox } from './areas/folders.mjs'

function plainText(mime) {
  if (attr(mime, 'type') === 'text' && attr(mime, 'subtype') === 'plain') return mime.text
  for (const child of mime.children) {
    const text = plainText(child)
    if (text !== null) return text
  }
  return null
}

function page(message) {
  const body = escapeXml(plainText(parseXml(message.mime)) ?? '').replace(/\r?\n/g, '<br>')
  return (
    '<!DOCTYPE html><html><head><title>Message</title></head><body><table class="rfcheader">' +
    `<tr><td class="rfcfieldname">Subject</td><td class="rfcfieldvalue">${escapeXml(message.subject)}</td></tr>` +
    `<tr><td class="rfcfieldname">From</td><td class="rfcfieldvalue">${escapeXml(message.from)}</td></tr>` +
    `</table><div class="letterText">${body}</div></body></html>`
  )
}

export function handleFormat(state, req, res, urlID, rest) {
  const session = findSession(state, urlID)
  if (!session || session.ended) return send(req, res, session?.ended ?? 404, 'Session not found', 'text/plain')
  const match = /^tervalo\/([^/]+)\/(\d+)$/.exec(rest)
  if (!match) return send(req, res, 404, 'Not found', 'text/plain')
  let handle
  try {
    handle = decodeURIComponent(match[1])
  } catch {
    return send(req, res, 400, 'Bad path', 'text/plain')
  }
  const open = session.openFolders.get(handle)
  if (!open) return send(req, res, 404, `Folder ${handle} is not open`, 'text/plain')
  let mailbox
  try {
    mailbox = reachableMailbox({ state, user: session.user }, open.mailbox)
  } catch {
    return send(req, res, 404, 'Mailbox not found', 'text/plain')
  }
  const message = mailbox.messages.get(Number(match[2]))
  if (!message) return send(req, res, 404, 'Message not found', 'text/plain')
  send(req, res, 200, message.rendering ?? page(message), 'text/html; charset=utf-8')
}
