// The files index program "filesindex": its "fetchFilesIndex" command answers
// the entries of the user's file storage (fileStorage.mjs: folders, files,
// access lists, public-link keys) that the client does not know or that
// changed since they were last reported, and the known paths that are gone.
// The folder "private" holds the server's own files (the indexes) and is left
// out. A known path that was never reported is taken to be the client's
// current copy, as it came with the downloaded files.db.
//
// The test's config.filesIndex shapes the answer: `addedFile` puts the update
// into a file below "private/" and names it in place of the rows.
import { putFile } from './files.mjs'
import { nameOf, parentOf, serverDate, storageOf } from './fileStorage.mjs'
import { el } from './xml.mjs'

export const FILES_ADDED_FILE = 'index/files-added.json'

/** user → Map path → the row's JSON as last reported. */
const reported = new WeakMap()

const extensionOf = (name) => (name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '')
const isPrivate = (path) => path === 'private' || path.startsWith('private/')

/** Up to 100 distinct words of a file that reads as text; none for binary content. */
function contentKeywords(bytes) {
  const text = bytes.toString('utf8')
  if (text.includes('\u0000') || text.includes('\ufffd')) return ''
  return [...new Set(text.toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean))].slice(0, 100).join(' ')
}

/** The access list as the index writes it: JSON of [{identity, rights}]. */
function aclText(attributes) {
  return JSON.stringify((attributes?.acl ?? []).map(([identity, rights]) => ({ identity, rights })))
}

/** The index row of a file (its bytes) or a folder (null). */
function entryRow(user, path, bytes) {
  const storage = storageOf(user)
  const attributes = storage.attributes.get(path)
  const modified = storage.modified.get(path)
  const directory = bytes === null
  const name = nameOf(path)
  return {
    path,
    name,
    extension: directory ? '' : extensionOf(name),
    is_directory: directory ? '1' : '0',
    size: directory ? '0' : String(bytes.length),
    date_modified: modified ? serverDate(modified) : '',
    date_created: '',
    acl: aclText(attributes),
    access_key: attributes?.accessPwd ?? '',
    content_keywords: directory ? '' : contentKeywords(bytes),
    parent_path: parentOf(path),
  }
}

/** Every indexed entry of the user's storage: path → row (folders, also those implied by the files in them). */
export function storageEntries(user) {
  const rows = new Map()
  const addFolders = (folder) => {
    for (; folder !== '' && !rows.has(folder); folder = parentOf(folder)) rows.set(folder, entryRow(user, folder, null))
  }
  for (const [path, bytes] of user.files) {
    if (isPrivate(path)) continue
    rows.set(path, entryRow(user, path, bytes))
    addFolders(parentOf(path))
  }
  for (const dir of storageOf(user).dirs) if (!isPrivate(dir)) addFolders(dir)
  return rows
}

export function filesIndexUpdate(user, param) {
  const known = new Set(String(param.knownPaths ?? '').split('|').filter(Boolean))
  if (!reported.has(user)) reported.set(user, new Map())
  const last = reported.get(user)
  const current = storageEntries(user)
  const added = []
  for (const [path, row] of current) {
    const json = JSON.stringify(row)
    if (known.has(path) && !last.has(path)) last.set(path, json)
    if (!known.has(path) || last.get(path) !== json) added.push(row)
    last.set(path, json)
  }
  const deleted = [...known].filter((path) => !current.has(path))
  for (const path of deleted) last.delete(path)
  return { added, deleted }
}

export function fetchFilesIndexEvent(state, user, taskRef, param) {
  const update = filesIndexUpdate(user, param)
  let data = update
  if (state.config.filesIndex.addedFile) {
    putFile(user, `private/${FILES_ADDED_FILE}`, JSON.stringify(update))
    data = { addedFile: FILES_ADDED_FILE }
  }
  const payload = { type: 'filesIndexData', data }
  return el('taskEvent', { taskRef, eventName: 'reportSearchResult' }, JSON.stringify(payload))
}
