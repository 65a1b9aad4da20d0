// The delta request mailboxSync: a client names itself (clientID) and passes the
// sync point it last saw (syncID); the answer reports, in pages of at most
// `limit`, what changed since, as mailboxSyncReport elements, with one "info"
// element carrying the new sync point and whether another page follows.
//
// Sync points are this server's own texts: "0" asks for the whole mailbox, which
// is listed newest first as "added" items (a page in the middle of that listing
// is "<listing point>.<offset>"); after it, a point is the mailbox's change number
// (mailboxes.mjs), and the answer lists, in the order they happened, the messages
// added ("added", with the listing's fields), whose flags changed ("flagsUpdated",
// with a FLAGS child) and removed ("removed").
//
// The test's config.mailboxSync shapes the answer: `infoLast` puts the "info"
// element after the items, `uidAttribute` names the attribute carrying the UID
// ("UID" unless told, e.g. "origUID"), `stuck` answers every page with the point
// it was asked for and "more to come", as a faulty server would.
import { listingFields, sortMessages } from '../mailboxes.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'
import { openFolderOf } from './folders.mjs'

const DEFAULT_LIMIT = 500

function readLimit(request) {
  const text = attr(request, 'limit')
  if (text === null) return DEFAULT_LIMIT
  const limit = Number(text)
  if (!Number.isInteger(limit) || limit < 1) throw new SimError('Invalid limit', 512)
  return limit
}

/** The messages the listing as of `listingPoint` holds, newest first; removed ones keep their place. */
function listingAsOf(mailbox, listingPoint) {
  const present = [...mailbox.messages.values()].filter((message) => message.addedSeq <= listingPoint)
  const gone = mailbox.removed
    .filter((tombstone) => tombstone.seq > listingPoint && tombstone.message.addedSeq <= listingPoint)
    .map((tombstone) => ({ ...tombstone.message, removedSince: true }))
  return sortMessages([...present, ...gone], 'INTERNALDATE', 'desc')
}

function listingPage(mailbox, listingPoint, offset, limit) {
  const listing = listingAsOf(mailbox, listingPoint)
  const end = Math.min(offset + limit, listing.length)
  const items = listing
    .slice(offset, end)
    .filter((message) => !message.removedSince)
    .map((message) => ({ mode: 'added', message }))
  const more = end < listing.length
  return { items, syncID: more ? `${listingPoint}.${end}` : String(listingPoint), more }
}

function changesSince(mailbox, point, limit) {
  if (point > mailbox.changeSeq) throw new SimError('Invalid syncID', 512)
  const changes = []
  for (const message of mailbox.messages.values()) {
    if (message.changedSeq <= point) continue
    changes.push({ seq: message.changedSeq, mode: message.addedSeq > point ? 'added' : 'flagsUpdated', message })
  }
  for (const tombstone of mailbox.removed) {
    // A message that came and went since the point was never seen by the client.
    if (tombstone.seq > point && tombstone.message.addedSeq <= point) {
      changes.push({ seq: tombstone.seq, mode: 'removed', message: tombstone.message })
    }
  }
  changes.sort((a, b) => a.seq - b.seq)
  const items = changes.slice(0, limit)
  const more = changes.length > limit
  return { items, syncID: String(more ? items[items.length - 1].seq : mailbox.changeSeq), more }
}

function readSyncPoint(mailbox, syncID, limit) {
  if (syncID === '0') return listingPage(mailbox, mailbox.changeSeq, 0, limit)
  const listing = /^(\d+)\.(\d+)$/.exec(syncID)
  if (listing) return listingPage(mailbox, Number(listing[1]), Number(listing[2]), limit)
  if (/^\d+$/.test(syncID)) return changesSince(mailbox, Number(syncID), limit)
  throw new SimError('Invalid syncID', 512)
}

function reportItem(handle, { mode, message }, fields, uidAttribute) {
  const attrs = { folder: handle, mode, [uidAttribute]: message.uid }
  if (mode === 'added') return el('mailboxSyncReport', attrs, listingFields(message, fields))
  if (mode === 'flagsUpdated') return el('mailboxSyncReport', attrs, [el('FLAGS', {}, message.flags.join(','))])
  return el('mailboxSyncReport', attrs)
}

registerRequest('mailboxSync', (ctx, request) => {
  const { handle, open, mailbox } = openFolderOf(ctx, request)
  const syncID = attr(request, 'syncID')
  if (!syncID) throw new SimError('Parameter syncID is missing', 512)
  if (!attr(request, 'clientID')) throw new SimError('Parameter clientID is missing', 512)
  const page = readSyncPoint(mailbox, syncID, readLimit(request))
  const { infoLast = false, uidAttribute = 'UID', stuck = false } = ctx.state.config.mailboxSync
  const next = stuck ? { syncID, more: true } : page
  const info = el('mailboxSyncReport', { folder: handle, mode: 'info', syncID: next.syncID, hasMore: next.more ? 'yes' : 'no' })
  const items = page.items.map((item) => reportItem(handle, item, open.fields, uidAttribute))
  return infoLast ? [...items, info] : [info, ...items]
})
