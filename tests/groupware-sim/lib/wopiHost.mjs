// The WOPI host script of the server, "/Session/<id>/wopi.tvlq?file=PATH&action=A":
// the document bridge turns the editor's WOPI requests into these, in the session
// it opened for the user. Reading (checkfileinfo, getfile) needs the read right on
// the file, writing (putfile) the write right; a path with ".", ".." or empty
// segments is refused before anything is looked up.
import { readBodyBytes } from './http.mjs'
import { isDirectory, parentOf, requireUnlocked, resolvePath, rightsOf, touch } from './fileStorage.mjs'
import { findSession, SimError } from './state.mjs'

const ALLOW_HEADERS = 'Authorization, X-WOPI-Override, X-WOPI-Lock, X-WOPI-OldLock, X-WOPI-ItemVersion, Content-Type'
const EXPOSE_HEADERS = 'X-WOPI-Lock, X-WOPI-LockFailureReason, X-WOPI-ItemVersion'

class WopiFailure extends Error {
  constructor(status, message) {
    super(message)
    this.status = status
  }
}

function crossOriginHeaders(editorOrigin) {
  return {
    'Access-Control-Allow-Origin': editorOrigin,
    'Access-Control-Allow-Headers': ALLOW_HEADERS,
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Expose-Headers': EXPOSE_HEADERS,
  }
}

/** Failures carry no cross-origin headers: the editor's page cannot read them. */
function fail(res, status, message) {
  res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' })
  res.end(JSON.stringify({ error: message }))
}

/** The file a request names, with the rights the signed-in account holds on it. */
function fileOf(state, user, file) {
  const segments = file.replace(/^\//, '').split('/')
  if (/[\u0000-\u001f]/.test(file) || segments.some((segment) => segment === '' || segment === '.' || segment === '..')) {
    throw new WopiFailure(400, 'Invalid file parameter')
  }
  let target
  try {
    target = resolvePath(state, user, file)
  } catch (error) {
    if (error instanceof SimError) throw new WopiFailure(404, 'File not found')
    throw error
  }
  const rights = target.foreign ? rightsOf(target.owner, target.path, user.userName) : 'lrswipcda'
  return { ...target, canRead: rights.includes('r'), canWrite: rights.includes('w') }
}

function requireRight(allowed) {
  if (!allowed) throw new WopiFailure(403, 'Access denied')
}

function checkFileInfo(user, target) {
  requireRight(target.canRead)
  const bytes = target.owner.files.get(target.path)
  const realName = user.realName || user.userName
  return {
    BaseFileName: target.path.slice(target.path.lastIndexOf('/') + 1),
    Size: bytes ? bytes.length : 0,
    OwnerId: user.userName,
    UserId: user.userName,
    UserFriendlyName: realName,
    UserCanWrite: target.canWrite,
    UserCanNotWriteRelative: true,
    SupportsLocks: false,
    SupportsUpdate: true,
    DisablePrint: false,
    DisableExport: false,
    DisableCopy: false,
  }
}

function putFile(user, target, body) {
  if (body.length === 0) throw new WopiFailure(400, 'No data received')
  requireRight(target.canWrite)
  try {
    if (!isDirectory(target.owner, parentOf(target.path))) throw new SimError(`Folder ${parentOf(target.path)} does not exist`, 520)
    requireUnlocked(target.owner, target.path, user)
  } catch (error) {
    if (error instanceof SimError) throw new WopiFailure(500, error.message)
    throw error
  }
  target.owner.files.set(target.path, Buffer.from(body))
  touch(target.owner, target.path)
}

export async function handleWopi(state, req, res, urlID, query, editorOrigin) {
  const body = req.method === 'POST' ? await readBodyBytes(req) : Buffer.alloc(0)
  state.log.push({ method: req.method, path: `/Session/${urlID}/wopi.tvlq`, query: query.toString(), body: '', contentType: '', origin: req.headers.origin ?? '' })
  const session = findSession(state, urlID)
  if (!session || session.ended || !session.authenticated) return fail(res, 401, 'Not authenticated')
  const headers = crossOriginHeaders(editorOrigin)
  if (req.method === 'OPTIONS') {
    res.writeHead(200, headers)
    return res.end()
  }
  const file = query.get('file')
  if (!file) return fail(res, 400, 'Missing file parameter')
  const action = query.get('action') ?? 'checkfileinfo'
  try {
    if (action === 'checkfileinfo') {
      const info = checkFileInfo(session.user, fileOf(state, session.user, file))
      res.writeHead(200, { ...headers, 'Content-Type': 'application/json' })
      return res.end(JSON.stringify(info))
    }
    if (action === 'getfile') {
      const target = fileOf(state, session.user, file)
      requireRight(target.canRead)
      const bytes = target.owner.files.get(target.path)
      if (!bytes) throw new WopiFailure(404, 'File not found')
      res.writeHead(200, { ...headers, 'Content-Type': 'application/octet-stream', 'X-WOPI-ItemVersion': '1' })
      return res.end(bytes)
    }
    if (action === 'putfile') {
      putFile(session.user, fileOf(state, session.user, file), body)
      res.writeHead(200, { ...headers, 'Content-Type': 'application/json' })
      return res.end(JSON.stringify({ LastModifiedTime: new Date().toUTCString() }))
    }
    throw new WopiFailure(501, 'Unknown action: ' + action)
  } catch (error) {
    if (!(error instanceof WopiFailure)) throw error
    return fail(res, error.status, error.message)
  }
}
