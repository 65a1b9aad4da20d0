// The search program's multi-mailbox search: it searches the user's mailboxes
// for the query of its parameter, reports per mailbox how many hits it found
// and then that it has finished, and hands out the collected hits when the
// client asks for them with the "getSearchResult" task event.
//
// The test's config.search shapes the exchange:
//   reference: 'created' (default) announces the task's reference in an
//     asynchronous taskCreated element, 'answer' puts it into the taskStart
//     answer instead, 'none' gives it nowhere;
//   hold: true reports nothing after the start, so that a test can queue the
//     task's events itself (sim.queueEvent); "getSearchResult" still hands out
//     the hits the search found.
//
// The query ({filter, filterField, mailbox, msgFields, fromFilter, toFilter})
// matches without regard to letter case:
//   ''                      subject, sender, recipients and body contain the filter
//   Subject, From, To, Cc, Body   that field contains it
//   FLAGS                   every comma-separated term holds: "X" the message has
//                           flag X, "!X" it has not ($HasAttachment: it has attachments)
//   Date                    "from~to" date texts; the message's day lies in between
//   Attachment              an attachment's name contains the filter or ends with
//                           "." and one of its comma-separated extensions
//   AttachmentContent       an attachment's content contains the filter
// "$AllMail" among the mailboxes searches every mailbox.
import { el } from './xml.mjs'

const DEFAULT_FIELDS = ['From', 'To', 'Subject', 'Date', 'Size', 'FLAGS']

const lower = (text) => String(text ?? '').toLowerCase()
const contains = (text, filter) => lower(text).includes(lower(filter))
const digits = (text) => String(text ?? '').replace(/\D/g, '')

function extensionOf(filename) {
  const dot = filename.lastIndexOf('.')
  return dot < 0 ? '' : filename.slice(dot + 1).toLowerCase()
}

function flagHolds(message, term) {
  const negated = term.startsWith('!')
  const flag = negated ? term.slice(1) : term
  const has = flag === '$HasAttachment' ? message.attachments.length > 0 || message.flags.includes(flag) : message.flags.includes(flag)
  return has !== negated
}

function attachmentNamed(attachment, filter) {
  const extensions = filter.split(',').map((term) => term.trim().toLowerCase()).filter(Boolean)
  return contains(attachment.filename, filter) || extensions.includes(extensionOf(attachment.filename))
}

/** Whether the message's date (YYYYMMDD...) lies within "from~to", either end open. */
function withinDates(message, filter) {
  const [from = '', to = ''] = filter.split('~')
  const day = digits(message.date).slice(0, 8)
  return (!digits(from) || day >= digits(from).slice(0, 8)) && (!digits(to) || day <= digits(to).slice(0, 8))
}

function matches(message, { filter = '', filterField = '' }) {
  switch (filterField) {
    case '':
      return [message.subject, message.from, message.to.join(', '), message.cc.join(', '), message.body].some((text) => contains(text, filter))
    case 'Subject':
      return contains(message.subject, filter)
    case 'From':
      return contains(message.from, filter)
    case 'To':
      return contains(message.to.join(', '), filter)
    case 'Cc':
      return contains(message.cc.join(', '), filter)
    case 'Body':
      return contains(message.body, filter)
    case 'FLAGS':
      return filter.split(',').map((term) => term.trim()).filter(Boolean).every((term) => flagHolds(message, term))
    case 'Date':
      return withinDates(message, filter)
    case 'Attachment':
      return message.attachments.some((attachment) => attachmentNamed(attachment, filter))
    case 'AttachmentContent':
      return message.attachments.some((attachment) => contains(attachment.content, filter))
    default:
      return false
  }
}

const FIELD_VALUES = {
  From: (message) => message.from,
  To: (message) => message.to.join(', '),
  Cc: (message) => message.cc.join(', '),
  Subject: (message) => message.subject,
  Date: (message) => message.date,
  Size: (message) => message.size,
  FLAGS: (message) => message.flags.join(','),
}

/** One hit as the program reports it: mailbox, UID, the wanted fields and, for attachment searches, the attachments. */
function hit(path, message, query) {
  const result = { mailbox: path, uid: message.uid }
  for (const field of Array.isArray(query.msgFields) ? query.msgFields : DEFAULT_FIELDS) {
    if (FIELD_VALUES[field]) result[field] = FIELD_VALUES[field](message)
  }
  if (String(query.filterField ?? '').startsWith('Attachment') && message.attachments.length) {
    result.attachments = message.attachments.map((attachment, at) => ({
      partId: String(at + 2),
      filename: attachment.filename,
      size: (attachment.content ?? '').length,
      ...(query.filterField === 'AttachmentContent' && contains(attachment.content, query.filter) ? { snippet: attachment.content } : {}),
    }))
  }
  return result
}

function searchedMailboxes(user, names) {
  const list = Array.isArray(names) ? names.map(String) : []
  if (list.includes('$AllMail')) return [...user.mailboxes.values()]
  return list.map((name) => user.mailboxes.get(name)).filter(Boolean)
}

/** The hits of a query per searched mailbox, in mailbox order and UID order within each. */
export function searchMail(user, query) {
  const found = []
  for (const mailbox of searchedMailboxes(user, query.mailbox)) {
    const messages = [...mailbox.messages.values()]
      .sort((a, b) => a.uid - b.uid)
      .filter((message) => matches(message, query))
      .filter((message) => !query.fromFilter || contains(message.from, query.fromFilter))
      .filter((message) => !query.toFilter || contains(message.to.join(', '), query.toFilter))
    found.push({ path: mailbox.path, hits: messages.map((message) => hit(mailbox.path, message, query)) })
  }
  return found
}

export function reportEvent(taskRef, payload) {
  return el('taskEvent', { taskRef, eventName: 'reportSearchResult' }, JSON.stringify(payload))
}

/**
 * Runs a search task: keeps its hits on the task and answers the events that
 * report it, in order (the task's creation first, when announced that way).
 */
export function startSearch(state, user, task) {
  const options = state.config.search
  const events = []
  if ((options.reference ?? 'created') === 'created') events.push(el('taskCreated', { taskRef: task.taskRef, programName: task.programName }))
  const found = searchMail(user, task.param.query ?? {})
  task.hits = found.flatMap((entry) => entry.hits)
  if (options.hold) return events
  for (const [at, entry] of found.entries()) {
    if (at > 0) events.push(reportEvent(task.taskRef, { nextMailbox: entry.path }))
    if (entry.hits.length) events.push(reportEvent(task.taskRef, { mailbox: entry.path, count: entry.hits.length }))
  }
  events.push(reportEvent(task.taskRef, { finished: true }))
  return events
}

/** The "getSearchResult" answer: the hits from `start`, at most `length` of them. */
export function searchResultPage(task, start, length) {
  const from = Math.max(0, Number(start) || 0)
  const page = task.hits.slice(from, from + Math.max(0, Number(length) || 0))
  return reportEvent(task.taskRef, { data: page, bottom: from + page.length >= task.hits.length })
}
