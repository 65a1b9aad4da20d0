// The files index program "filesindex": its "fetchFilesIndex" command answers
// the entries of the user's file storage that the client does not know or that
// changed since they were last reported, and the known paths that are gone.
// The folder "private" holds the server's own files (the indexes) and is left
// out. A known path that was never reported is taken to be the client's
// current copy, as it came with the downloaded files.db.
//
// The test's config.filesIndex shapes the answer: `addedFile` puts the update
// into a file below "private/" and names it in place of the rows.
import { putFile } from './files.mjs'
import { el } from './xml.mjs'

export const FILES_ADDED_FILE = 'index/files-added.json'

/** user → Map path → the row's JSON as last reported. */
const reported = new WeakMap()

const parentOf = (path) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '')
const nameOf = (path) => path.slice(path.lastIndexOf('/') + 1)
const extensionOf = (name) => (name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '')

/** Up to 100 distinct words of a file that reads as text; none for binary content. */
function contentKeywords(bytes) {
  const text = bytes.toString('utf8')
  if (text.includes('\u0000') || text.includes('\ufffd')) return ''
  return [...new Set(text.toLowerCase().split(/[^\p{L}\p{N}]+/u).filter(Boolean))].slice(0, 100).join(' ')
}

function entryRow(path, bytes) {
  const directory = bytes === null
  const name = nameOf(path)
  return {
    path,
    name,
    extension: directory ? '' : extensionOf(name),
    is_directory: directory ? '1' : '0',
    size: directory ? '0' : String(bytes.length),
    date_modified: '',
    date_created: '',
    acl: '[]',
    access_key: '',
    content_keywords: directory ? '' : contentKeywords(bytes),
    parent_path: parentOf(path),
  }
}

/** Every indexed entry of the user's storage: path → row (folders implied by the files in them). */
export function storageEntries(user) {
  const rows = new Map()
  for (const [path, bytes] of user.files) {
    if (path === 'private' || path.startsWith('private/')) continue
    rows.set(path, entryRow(path, bytes))
    for (let folder = parentOf(path); folder !== '' && !rows.has(folder); folder = parentOf(folder)) {
      rows.set(folder, entryRow(folder, null))
    }
  }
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
