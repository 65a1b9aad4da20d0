// The search program's "fetchContactsIndex" command: the contacts index rows
// of every contacts mailbox added above the highest UID the client names per
// mailbox, the rows changed and the UIDs removed since the last answer.
//
// Tests put index rows with putContacts (a row under a known UID is a change)
// and remove them with removeContacts. The changes are a journal that one
// answer empties: the simulator serves one client at a time.
import { el } from './xml.mjs'

/** user → {mailboxes: Map path → Map UID → row, changed: Set "path\nUID", removed: Map path → Set UID}. */
const books = new WeakMap()

function bookOf(user) {
  let book = books.get(user)
  if (!book) {
    book = { mailboxes: new Map(), changed: new Set(), removed: new Map() }
    books.set(user, book)
  }
  return book
}

/** Adds or replaces rows ({uid, fullName, emails, …}); answers their UIDs. */
export function putContacts(user, path, rows) {
  const book = bookOf(user)
  if (!book.mailboxes.has(path)) book.mailboxes.set(path, new Map())
  const mailbox = book.mailboxes.get(path)
  return rows.map((row) => {
    const uid = Number(row.uid ?? Math.max(0, ...mailbox.keys()) + 1)
    if (mailbox.has(uid)) book.changed.add(`${path}\n${uid}`)
    mailbox.set(uid, { ...row, uid })
    book.removed.get(path)?.delete(uid)
    return uid
  })
}

export function removeContacts(user, path, uids) {
  const book = bookOf(user)
  for (const uid of uids.map(Number)) {
    book.mailboxes.get(path)?.delete(uid)
    book.changed.delete(`${path}\n${uid}`)
    if (!book.removed.has(path)) book.removed.set(path, new Set())
    book.removed.get(path).add(uid)
  }
}

/** "path:UID|other:UID" → Map path → highest UID; the last ":" splits, as paths may hold one. */
function highestPerMailbox(text) {
  const map = new Map()
  for (const part of String(text ?? '').split('|')) {
    const at = part.lastIndexOf(':')
    if (at > 0) map.set(part.slice(0, at), Number(part.slice(at + 1)) || 0)
  }
  return map
}

export function contactsIndexUpdate(user, param) {
  const book = bookOf(user)
  const since = highestPerMailbox(param.sinceUID)
  const added = {}
  const deleted = {}
  for (const [path, mailbox] of book.mailboxes) {
    const highest = since.get(path) ?? 0
    const rows = [...mailbox.values()].filter((row) => row.uid > highest || book.changed.has(`${path}\n${row.uid}`))
    if (rows.length) added[path] = rows
  }
  for (const [path, uids] of book.removed) if (uids.size) deleted[path] = [...uids]
  book.changed.clear()
  book.removed.clear()
  return { added, deleted }
}

export function fetchContactsIndexEvent(user, taskRef, param) {
  const payload = { type: 'contactsIndexData', data: contactsIndexUpdate(user, param) }
  return el('taskEvent', { taskRef, eventName: 'reportSearchResult' }, JSON.stringify(payload))
}
