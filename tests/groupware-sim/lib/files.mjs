// The user's file storage as far as downloads need it: tests put files under
// a path ("private/index/mail.db"), and GET /Session/<id>/DOWNLOAD/<path>
// answers their bytes, each path segment URI-decoded as the client encodes it.
import { send } from './http.mjs'
import { findSession } from './state.mjs'

export function putFile(user, path, bytes) {
  user.files.set(path, Buffer.from(bytes))
}

export function handleDownload(state, req, res, urlID, encodedPath) {
  const session = findSession(state, urlID)
  if (!session || session.ended) return send(req, res, session?.ended ?? 404, 'Session not found', 'text/plain')
  let path
  try {
    path = encodedPath.split('/').map(decodeURIComponent).join('/')
  } catch {
    return send(req, res, 400, 'Bad path', 'text/plain')
  }
  const bytes = session.user.files.get(path)
  if (!bytes) return send(req, res, 404, 'File not found', 'text/plain')
  send(req, res, 200, bytes, 'application/octet-stream')
}
