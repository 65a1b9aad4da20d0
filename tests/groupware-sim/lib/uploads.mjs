// Session uploads: POST /Session/<id>/UPLOAD/<uploadId> with form data whose one
// field "fileData" holds the file. The upload id then stands for the file in the
// session's requests (a message's `MIME uploadID`, fileStore's `uploadID`).
import { storageOf } from './fileStorage.mjs'
import { send } from './http.mjs'
import { findSession } from './state.mjs'

/** The parts of a multipart/form-data body: [{name, filename, type, bytes}]. */
export function parseFormData(contentType, body) {
  const boundary = /boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType)
  if (!/^multipart\/form-data/i.test(contentType) || !boundary) return null
  const delimiter = Buffer.from('--' + (boundary[1] ?? boundary[2]))
  const parts = []
  let start = body.indexOf(delimiter)
  while (start >= 0) {
    const afterDelimiter = start + delimiter.length
    if (body.subarray(afterDelimiter, afterDelimiter + 2).toString() === '--') return parts
    const headerEnd = body.indexOf('\r\n\r\n', afterDelimiter)
    const next = body.indexOf(delimiter, afterDelimiter)
    if (headerEnd < 0 || next < 0) return null
    const headers = body.subarray(afterDelimiter + 2, headerEnd).toString('utf8')
    const disposition = /^content-disposition:(.*)$/im.exec(headers)?.[1] ?? ''
    parts.push({
      name: /\bname="([^"]*)"/i.exec(disposition)?.[1] ?? '',
      filename: /\bfilename="([^"]*)"/i.exec(disposition)?.[1],
      type: /^content-type:\s*(.*?)\s*$/im.exec(headers)?.[1] ?? 'application/octet-stream',
      // The part's bytes end before the CRLF that precedes the next delimiter.
      bytes: body.subarray(headerEnd + 4, next - 2),
    })
    start = next
  }
  return null
}

export function handleUpload(state, req, res, urlID, uploadId, body) {
  const session = findSession(state, urlID)
  if (!session || session.ended) return send(req, res, session?.ended ?? 404, 'Session not found', 'text/plain')
  if (!/^\d+$/.test(uploadId)) return send(req, res, 400, 'Bad upload id', 'text/plain')
  const parts = parseFormData(req.headers['content-type'] ?? '', body)
  if (!parts) return send(req, res, 400, 'Expected multipart/form-data', 'text/plain')
  const file = parts.find((part) => part.name === 'fileData' && part.filename !== undefined)
  if (!file) return send(req, res, 400, 'Field fileData is missing', 'text/plain')
  storageOf(session.user).uploads.set(uploadId, { bytes: Buffer.from(file.bytes), name: file.filename, type: file.type })
  send(req, res, 200, '', 'text/plain')
}
