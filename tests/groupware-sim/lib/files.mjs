// The user's file storage as far as downloads need it: tests put files under
// a path ("private/index/mail.db"), and GET /Session/<id>/DOWNLOAD/<path>
// answers their bytes, each path segment URI-decoded as the client encodes it.
// A path of another user's storage ("~bob/Shared/a.txt") needs bob's read right.
import { requireRight, resolvePath } from './fileStorage.mjs'
import { send } from './http.mjs'
import { findSession, SimError } from './state.mjs'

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
  let file
  try {
    file = resolvePath(state, session.user, path)
    requireRight(file, session.user, 'r')
  } catch (error) {
    if (!(error instanceof SimError)) throw error
    return send(req, res, 403, error.message, 'text/plain')
  }
  const bytes = file.owner.files.get(file.path)
  if (!bytes) return send(req, res, 404, 'File not found', 'text/plain')
  send(req, res, 200, bytes, 'application/octet-stream')
}
