// Public links: GET /~<user>/protected/pwd/<key>/<name> answers the bytes of
// the user's file of that name whose public-link key (fileAttrWrite accessPwd)
// is that key, without a session. A wrong key, a revoked link or a folder gets
// 404, the same answer as a name that does not exist, so a guess learns nothing.
import { send } from './http.mjs'
import { nameOf, storageOf } from './fileStorage.mjs'

const LINK = /^\/~([^/]+)\/protected\/pwd\/([^/]+)\/([^/]+)$/

export function isPublicLinkPath(pathname) {
  return LINK.test(pathname)
}

export function handlePublicLink(state, req, res, pathname) {
  let userName, key, name
  try {
    ;[userName, key, name] = LINK.exec(pathname).slice(1).map(decodeURIComponent)
  } catch {
    return send(req, res, 400, 'Bad link', 'text/plain')
  }
  const owner = state.users.get(userName)
  const path = owner && findSharedFile(owner, key, name)
  if (!path) return send(req, res, 404, 'Not found', 'text/plain')
  send(req, res, 200, owner.files.get(path), 'application/octet-stream', { 'Content-Disposition': 'attachment' })
}

function findSharedFile(owner, key, name) {
  for (const [path, attributes] of storageOf(owner).attributes) {
    if (attributes.accessPwd && attributes.accessPwd === key && nameOf(path) === name && owner.files.has(path)) return path
  }
  return null
}
