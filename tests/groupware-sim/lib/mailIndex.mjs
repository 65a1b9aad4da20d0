// The search program's "fetchIndex" command: the rows of the user's mail index
// added since the highest UID the client holds per mailbox and the UIDs it
// knows that are gone, computed from the user's mailboxes.
//
// The test's config.mailIndex shapes the answer: `silent` sends none,
// `addedFile` puts the added rows into a file below "private/" and names it,
// `dataAsText` sends the update as JSON text inside the payload.
import { putFile } from './files.mjs'
import { el } from './xml.mjs'

export const ADDED_FILE = 'index/added.json'

/** "mailbox:a,b|other:c" → Map mailbox → texts; the last ":" splits, as mailbox names may hold one. */
function splitPerMailbox(text) {
  const map = new Map()
  for (const part of String(text ?? '').split('|')) {
    const at = part.lastIndexOf(':')
    if (at < 0) continue
    map.set(part.slice(0, at), part.slice(at + 1).split(',').filter(Boolean))
  }
  return map
}

/** Unix seconds of the server's date text YYYYMMDDTHHMMSS (read as UTC). */
function unixSeconds(date) {
  const m = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})$/.exec(date)
  if (!m) return date
  return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]) / 1000
}

export function indexRow(message) {
  return {
    uid: message.uid,
    date: unixSeconds(message.date),
    subject: message.subject,
    sender: message.from,
    recipient: message.to.join(', '),
    cc: message.cc.join(', '),
    body: message.body,
    attachments: message.attachments.map((a) => a.filename).join(','),
    attachment_content: message.attachments.map((a) => a.content ?? '').join(' '),
    flags: message.flags.join(' '),
    size: message.size,
    attachment_details: message.attachments.map((a) => ({
      filename: a.filename,
      extension: a.filename.includes('.') ? a.filename.slice(a.filename.lastIndexOf('.') + 1).toLowerCase() : '',
      content: a.content ?? '',
    })),
  }
}

export function indexUpdate(user, param) {
  const since = splitPerMailbox(param.sinceUID)
  const known = splitPerMailbox(param.knownUIDs)
  const added = {}
  const deleted = {}
  for (const [path, mailbox] of user.mailboxes) {
    const highest = Number(since.get(path)?.[0] ?? 0)
    const rows = [...mailbox.messages.values()].filter((m) => m.uid > highest).map(indexRow)
    if (rows.length) added[path] = rows
  }
  for (const [path, uids] of known) {
    const mailbox = user.mailboxes.get(path)
    const gone = uids.map(Number).filter((uid) => !mailbox?.messages.has(uid))
    if (gone.length) deleted[path] = gone
  }
  return { added, deleted }
}

/** The task event that answers a fetchIndex request, or null when the test keeps the program silent. */
export function fetchIndexEvent(state, user, taskRef, param) {
  const options = state.config.mailIndex
  if (options.silent) return null
  const update = indexUpdate(user, param)
  let data = update
  if (options.addedFile) {
    putFile(user, `private/${ADDED_FILE}`, JSON.stringify({ added: update.added }))
    data = { deleted: update.deleted, addedFile: ADDED_FILE }
  }
  const payload = { type: 'indexData', data: options.dataAsText ? JSON.stringify(data) : data }
  return el('taskEvent', { taskRef, eventName: 'reportSearchResult' }, JSON.stringify(payload))
}
