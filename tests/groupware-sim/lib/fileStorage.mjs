// A user's file storage as the file requests see it: folders, files (their
// bytes live in `user.files`, which downloads read), per-item attributes
// (public-link key, access list, lock), uploads waiting for fileStore, and the
// skin files that document templates come from. Subscriptions to other users'
// folders are the user's `fileSubscriptions` (areas/sharing.mjs).
//
// Paths inside one storage are relative ("Documents/a.txt"); a request names
// its own storage with "/Documents/a.txt" or "Documents/a.txt" and another
// user's with "~bob/Documents/a.txt", which needs rights from bob's access
// lists (the item's or the nearest folder's above it).
import { SimError } from './state.mjs'

const storages = new WeakMap()

/** The storage extras of a user, made on first use. */
export function storageOf(user) {
  let storage = storages.get(user)
  if (!storage) {
    // `since`: when the storage was first used, the time of items put in without a request.
    storage = { dirs: new Set(), modified: new Map(), attributes: new Map(), uploads: new Map(), since: Date.now() }
    storages.set(user, storage)
  }
  return storage
}

// Skin files by "skin/name", kept with the test's configuration so that a
// reset, which replaces the configuration, forgets them too.
const skinFiles = new WeakMap()

export function putSkinFile(state, skin, name, bytes) {
  if (!skinFiles.has(state.config)) skinFiles.set(state.config, new Map())
  skinFiles.get(state.config).set(`${skin}/${name}`, Buffer.from(bytes))
}

export function skinFile(state, skin, name) {
  return skinFiles.get(state.config)?.get(`${skin}/${name}`) ?? null
}

/**
 * Sets up a user's storage for a test: `dirs` (folders to create), `quota`
 * (text), `acl` ({path: [[user, rights], ...]}), `accessPwd` ({path: key}),
 * `uploads` ({id: bytes}), as if uploaded into a session (uploads.mjs keeps {bytes, name, type}).
 */
export function configureStorage(user, { dirs = [], quota, acl = {}, accessPwd = {}, uploads = {} } = {}) {
  const storage = storageOf(user)
  for (const dir of dirs) {
    const segments = dir.split('/').filter(Boolean)
    for (let n = 1; n <= segments.length; n++) storage.dirs.add(segments.slice(0, n).join('/'))
  }
  if (quota !== undefined) storage.quota = quota
  for (const [path, entries] of Object.entries(acl)) attributesOf(user, path).acl = entries.map(([u, r]) => [u, r])
  for (const [path, key] of Object.entries(accessPwd)) attributesOf(user, path).accessPwd = key
  for (const [id, bytes] of Object.entries(uploads)) storage.uploads.set(id, { bytes: Buffer.from(bytes), name: id, type: 'application/octet-stream' })
}

export function serverDate(ms = Date.now()) {
  return new Date(ms).toISOString().replace(/[-:]/g, '').slice(0, 15)
}

/**
 * Splits a requested path into the storage it names and the path inside it.
 * Refuses "." and ".." segments and control characters outright: this server
 * never resolves them, so a client that sends one is at fault.
 */
export function resolvePath(state, user, requested) {
  const text = requested ?? ''
  if (/[\u0000-\u001f]/.test(text)) throw new SimError('Invalid file name', 512)
  let owner = user
  let rest = text
  if (text.startsWith('~')) {
    const slash = text.indexOf('/')
    const ownerName = slash < 0 ? text.slice(1) : text.slice(1, slash)
    owner = state.users.get(ownerName)
    if (!owner) throw new SimError(`Account ${ownerName} does not exist`, 513)
    rest = slash < 0 ? '' : text.slice(slash + 1)
  }
  const segments = rest.split('/').filter((segment) => segment !== '')
  if (segments.some((segment) => segment === '.' || segment === '..')) throw new SimError('Invalid file name', 512)
  return { owner, path: segments.join('/'), foreign: owner !== user }
}

export function parentOf(path) {
  const slash = path.lastIndexOf('/')
  return slash < 0 ? '' : path.slice(0, slash)
}

export function nameOf(path) {
  return path.slice(path.lastIndexOf('/') + 1)
}

export function isDirectory(user, path) {
  if (path === '') return true
  if (storageOf(user).dirs.has(path)) return true
  for (const file of user.files.keys()) if (file.startsWith(path + '/')) return true
  return false
}

export function exists(user, path) {
  return user.files.has(path) || isDirectory(user, path)
}

/** The items directly inside a folder: [{name, path, directory}]. */
export function childrenOf(user, folder) {
  const prefix = folder === '' ? '' : folder + '/'
  const found = new Map()
  const take = (path, directory) => {
    if (!path.startsWith(prefix) || path === folder) return
    const rest = path.slice(prefix.length)
    const slash = rest.indexOf('/')
    const name = slash < 0 ? rest : rest.slice(0, slash)
    found.set(name, { name, path: prefix + name, directory: directory || slash >= 0 })
  }
  for (const dir of storageOf(user).dirs) take(dir, true)
  for (const file of user.files.keys()) take(file, false)
  return [...found.values()]
}

/** Every stored path at or below a path (folders and files), for moving and removing. */
export function subtree(user, path) {
  const inside = (candidate) => candidate === path || candidate.startsWith(path + '/')
  return {
    dirs: [...storageOf(user).dirs].filter(inside),
    files: [...user.files.keys()].filter(inside),
  }
}

/** Rights a user holds on another's item: the item's access list, else the nearest folder's above. */
export function rightsOf(owner, path, userName) {
  const { attributes } = storageOf(owner)
  for (let at = path; ; at = parentOf(at)) {
    const acl = attributes.get(at)?.acl
    if (acl && acl.length > 0) return acl.find(([user]) => user === userName)?.[1] ?? ''
    if (at === '') return ''
  }
}

/** Refuses a request on another user's storage without the right letter. */
export function requireRight(target, user, letter) {
  if (!target.foreign) return
  if (!rightsOf(target.owner, target.path, user.userName).includes(letter)) {
    throw new SimError('Access denied', 535)
  }
}

/** The live lock of an item, or null (an expired one is dropped). */
export function lockOf(owner, path) {
  const attributes = storageOf(owner).attributes.get(path)
  const lock = attributes?.lock
  if (!lock) return null
  if (lock.until <= Date.now()) {
    delete attributes.lock
    return null
  }
  return lock
}

/** Refuses a change of an item that another user holds locked. */
export function requireUnlocked(owner, path, user) {
  const lock = lockOf(owner, path)
  if (lock && lock.user !== user.userName) throw new SimError(`File is locked by ${lock.user}`, 536)
}

export function attributesOf(owner, path) {
  const { attributes } = storageOf(owner)
  if (!attributes.has(path)) attributes.set(path, { accessPwd: null, acl: [] })
  return attributes.get(path)
}

export function touch(owner, path) {
  storageOf(owner).modified.set(path, Date.now())
}

/**
 * An item's modification time in milliseconds: its own; for a folder the newest of its own and
 * everything inside it (a folder that only exists because files lie in it has no time of its
 * own); for an item put in without a request, the time the storage was first used.
 */
export function modifiedTime(owner, path, directory) {
  const storage = storageOf(owner)
  let newest = storage.modified.get(path)
  if (directory) {
    for (const [at, time] of storage.modified) {
      if (at.startsWith(path + '/') && (newest === undefined || time > newest)) newest = time
    }
  }
  return newest ?? storage.since
}

/** A description of a user's storage for tests: {dirs, files: {path: text}, attributes}. */
export function describeStorage(user) {
  const storage = storageOf(user)
  const attributes = {}
  for (const [path, value] of storage.attributes) {
    attributes[path] = { accessPwd: value.accessPwd, acl: value.acl.map(([u, rights]) => ({ user: u, rights })), lock: value.lock ?? null }
  }
  return {
    dirs: [...storage.dirs].sort(),
    files: Object.fromEntries([...user.files].map(([path, bytes]) => [path, bytes.toString('utf8')])),
    attributes,
  }
}
