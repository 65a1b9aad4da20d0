// The file storage requests: listing, reading and writing files, folders,
// copying, renaming and removing, attributes (public-link key, access list,
// locks), the list of subscribed shared folders and skin files.
import {
  attributesOf,
  childrenOf,
  exists,
  isDirectory,
  lockOf,
  modifiedTime,
  parentOf,
  requireRight,
  requireUnlocked,
  resolvePath,
  serverDate,
  skinFile,
  storageOf,
  subtree,
  touch,
} from '../fileStorage.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

const DEFAULT_SKIN = 'tervalo'

function required(request, name) {
  const value = attr(request, name)
  if (value === null || value === '') throw new SimError(`Parameter ${name} is missing`, 512)
  return value
}

function target({ state, user }, request, name = 'fileName') {
  return resolvePath(state, user, required(request, name))
}

function requireFolder(owner, path) {
  if (!isDirectory(owner, path)) throw new SimError(`Folder ${path || '/'} does not exist`, 514)
}

function requireItem(owner, path) {
  if (path === '' || !exists(owner, path)) throw new SimError(`File ${path || '/'} does not exist`, 514)
}

/** A glob of the listing filter ("*.txt"): "*" any text, "?" one character. */
function filterPattern(filter) {
  if (!filter) return null
  const source = filter.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.')
  return new RegExp(`^${source}$`, 'i')
}

function listingElement(owner, item) {
  const modified = serverDate(modifiedTime(owner, item.path, item.directory))
  if (item.directory) return el('file', { fileName: item.name, type: 'directory', timeModified: modified })
  return el('file', { fileName: item.name, type: 'file', size: owner.files.get(item.path).length, timeModified: modified })
}

registerRequest('fileList', (ctx, request) => {
  const folder = resolvePath(ctx.state, ctx.user, attr(request, 'directory') ?? '')
  requireRight(folder, ctx.user, 'l')
  requireFolder(folder.owner, folder.path)
  const pattern = filterPattern(attr(request, 'filter'))
  const showHidden = attr(request, 'showHidden') === 'yes'
  return childrenOf(folder.owner, folder.path)
    .filter((item) => showHidden || !item.name.startsWith('.'))
    .filter((item) => !pattern || item.directory || pattern.test(item.name))
    .map((item) => listingElement(folder.owner, item))
})

registerRequest('fileRead', (ctx, request) => {
  const file = target(ctx, request)
  requireRight(file, ctx.user, 'r')
  const bytes = file.owner.files.get(file.path)
  if (!bytes) throw new SimError(`File ${file.path} does not exist`, 514)
  const position = Number(attr(request, 'position') ?? '0')
  const limit = attr(request, 'limit') === null ? bytes.length : Number(attr(request, 'limit'))
  if (!Number.isInteger(position) || !Number.isInteger(limit) || position < 0 || limit < 0) {
    throw new SimError('Invalid position or limit', 512)
  }
  const slice = bytes.subarray(position, position + limit)
  const content = attr(request, 'encoding') === 'base64' ? slice.toString('base64') : slice.toString('utf8')
  return [el('fileRead', { fileName: file.path, size: bytes.length }, content)]
})

/** Stores bytes as a file whose folder exists; `replace` allows an existing file. */
function storeFile(ctx, file, bytes, { replace }) {
  requireRight(file, ctx.user, 'w')
  requireFolder(file.owner, parentOf(file.path))
  if (file.path === '' || isDirectory(file.owner, file.path)) throw new SimError(`${file.path || '/'} is a folder`, 515)
  if (file.owner.files.has(file.path) && !replace) throw new SimError(`File ${file.path} already exists`, 516)
  requireUnlocked(file.owner, file.path, ctx.user)
  file.owner.files.set(file.path, Buffer.from(bytes))
  touch(file.owner, file.path)
}

registerRequest('fileWrite', (ctx, request) => {
  const file = target(ctx, request)
  const base64 = request.children.find((child) => child.name === 'base64')
  if (!base64) throw new SimError('Parameter base64 is missing', 512)
  const bytes = Buffer.from(base64.text.replace(/\s+/g, ''), 'base64')
  if (attr(request, 'position') === 'new') return storeFile(ctx, file, bytes, { replace: true })
  const before = file.owner.files.get(file.path) ?? Buffer.alloc(0)
  storeFile(ctx, file, Buffer.concat([before, bytes]), { replace: true })
})

registerRequest('fileStore', (ctx, request) => {
  const uploadID = required(request, 'uploadID')
  const file = target(ctx, request)
  const { uploads } = storageOf(ctx.user)
  const upload = uploads.get(uploadID)
  if (!upload) throw new SimError(`Upload ${uploadID} not found`, 517)
  storeFile(ctx, file, upload.bytes, { replace: attr(request, 'overwrite') === 'yes' })
  uploads.delete(uploadID)
})

registerRequest('fileDirCreate', (ctx, request) => {
  const folder = target(ctx, request)
  requireRight(folder, ctx.user, 'w')
  requireFolder(folder.owner, parentOf(folder.path))
  if (folder.path === '' || exists(folder.owner, folder.path)) throw new SimError(`File ${folder.path || '/'} already exists`, 516)
  storageOf(folder.owner).dirs.add(folder.path)
  touch(folder.owner, folder.path)
})

/** Moves or copies an item and what lies below it to another path. */
function transfer(ctx, request, { move }) {
  const from = target(ctx, request)
  const to = target(ctx, request, 'newName')
  requireRight(from, ctx.user, move ? 'd' : 'r')
  requireRight(to, ctx.user, 'w')
  requireItem(from.owner, from.path)
  requireFolder(to.owner, parentOf(to.path))
  if (to.owner === from.owner && (to.path === from.path || to.path.startsWith(from.path + '/'))) {
    throw new SimError(`Cannot move ${from.path} into itself`, 518)
  }
  if (to.path === '') throw new SimError('/ already exists', 516)
  const overwrite = !move && attr(request, 'overwrite') === 'yes'
  if (exists(to.owner, to.path) && !(overwrite && to.owner.files.has(to.path))) {
    throw new SimError(`File ${to.path} already exists`, 516)
  }
  if (move) requireUnlocked(from.owner, from.path, ctx.user)
  const moved = (path) => to.path + path.slice(from.path.length)
  const { dirs, files } = subtree(from.owner, from.path)
  const fromStorage = storageOf(from.owner)
  const toStorage = storageOf(to.owner)
  for (const dir of dirs) toStorage.dirs.add(moved(dir))
  for (const file of files) to.owner.files.set(moved(file), Buffer.from(from.owner.files.get(file)))
  for (const path of [...dirs, ...files]) touch(to.owner, moved(path))
  if (!move) return
  for (const dir of dirs) fromStorage.dirs.delete(dir)
  for (const file of files) from.owner.files.delete(file)
  for (const [path, value] of [...fromStorage.attributes]) {
    if (path !== from.path && !path.startsWith(from.path + '/')) continue
    fromStorage.attributes.delete(path)
    toStorage.attributes.set(moved(path), value)
  }
}

registerRequest('fileCopy', (ctx, request) => transfer(ctx, request, { move: false }))
registerRequest('fileRename', (ctx, request) => transfer(ctx, request, { move: true }))

registerRequest('fileRemove', (ctx, request) => {
  const item = target(ctx, request)
  requireRight(item, ctx.user, 'd')
  requireItem(item.owner, item.path)
  requireUnlocked(item.owner, item.path, ctx.user)
  const storage = storageOf(item.owner)
  const { dirs, files } = subtree(item.owner, item.path)
  for (const dir of dirs) storage.dirs.delete(dir)
  for (const file of files) item.owner.files.delete(file)
  for (const path of [...storage.attributes.keys()]) {
    if (path === item.path || path.startsWith(item.path + '/')) storage.attributes.delete(path)
  }
})

registerRequest('fileDirInfo', (ctx, request) => {
  const folder = resolvePath(ctx.state, ctx.user, attr(request, 'directory') ?? '')
  requireRight(folder, ctx.user, 'l')
  requireFolder(folder.owner, folder.path)
  const prefix = folder.path === '' ? '' : folder.path + '/'
  let totalSize = 0
  let fileCount = 0
  for (const [path, bytes] of folder.owner.files) {
    if (!path.startsWith(prefix)) continue
    totalSize += bytes.length
    fileCount += 1
  }
  const dirCount = [...storageOf(folder.owner).dirs].filter((dir) => dir.startsWith(prefix)).length
  let used = 0
  for (const bytes of folder.owner.files.values()) used += bytes.length
  const { quota } = storageOf(folder.owner)
  return [el('fileDirInfo', { totalSize, fileCount, dirCount, quota: quota ?? undefined, used: String(used) })]
})

registerRequest('skinFileRead', (ctx, request) => {
  const name = required(request, 'fileName')
  if (name.split('/').some((segment) => segment === '..' || segment === '.')) throw new SimError('Invalid file name', 512)
  const bytes = skinFile(ctx.state, attr(request, 'skinName') ?? DEFAULT_SKIN, name)
  // A missing skin file is no error: the answer has no content.
  if (!bytes) return []
  return [el('skinFile', { fileName: name }, [el('base64', {}, bytes.toString('base64'))])]
})

// ---- attributes -------------------------------------------------------------

registerRequest('fileAttrRead', (ctx, request) => {
  const item = target(ctx, request)
  requireRight(item, ctx.user, 'l')
  requireItem(item.owner, item.path)
  const attributes = storageOf(item.owner).attributes.get(item.path)
  const children = []
  if (attributes?.accessPwd) children.push(el('accessPwd', { key: attributes.accessPwd }))
  if (attributes?.acl.length) {
    children.push(el('ACL', {}, attributes.acl.map(([user, rights]) => el('subKey', { key: user }, rights))))
  }
  const lock = lockOf(item.owner, item.path)
  if (lock) children.push(el('locks', {}, [el('lock', { user: lock.user, time: lock.time })]))
  return [el('attributes', { fileName: item.path }, children)]
})

registerRequest('fileAttrWrite', (ctx, request) => {
  const item = target(ctx, request)
  requireRight(item, ctx.user, 'a')
  requireItem(item.owner, item.path)
  const attributes = attributesOf(item.owner, item.path)
  for (const child of request.children) {
    if (child.name === 'accessPwd') {
      const key = child.children.find((part) => part.name === 'key')?.text.trim() ?? ''
      attributes.accessPwd = key || null
    } else if (child.name === 'ACL') {
      if (attr(child, 'mode') === 'delete') {
        attributes.acl = []
        continue
      }
      const entries = child.children.filter((entry) => entry.name === 'subKey')
      if (entries.some((entry) => !attr(entry, 'key'))) throw new SimError('ACL entry without key', 512)
      attributes.acl = entries.map((entry) => [attr(entry, 'key'), entry.text.trim()])
    } else {
      throw new SimError(`Unknown attribute ${child.name}`, 512)
    }
  }
})

registerRequest('fileLock', (ctx, request) => {
  const file = target(ctx, request)
  requireRight(file, ctx.user, 'w')
  requireItem(file.owner, file.path)
  const timeout = Number(attr(request, 'timeout') ?? '3600')
  if (!Number.isInteger(timeout) || timeout <= 0) throw new SimError('Invalid timeout', 512)
  requireUnlocked(file.owner, file.path, ctx.user)
  attributesOf(file.owner, file.path).lock = { user: ctx.user.userName, until: Date.now() + timeout * 1000, time: serverDate() }
})

registerRequest('fileUnlock', (ctx, request) => {
  const file = target(ctx, request)
  requireItem(file.owner, file.path)
  requireUnlocked(file.owner, file.path, ctx.user)
  const attributes = storageOf(file.owner).attributes.get(file.path)
  if (attributes) delete attributes.lock
})

// ---- subscriptions ------------------------------------------------------------

// Subscribing and unsubscribing is fileSubUpdate of areas/sharing.mjs.
registerRequest('fileSubList', ({ user }) => [...user.fileSubscriptions].map((fileName) => el('fileSub', { fileName })))
