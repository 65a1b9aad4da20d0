// folderSync: what changed in an open folder since the client last looked
// (its open or its previous folderSync), at most `limit` changes per answer:
// "added" items with the listing's fields, "updated" items with a FLAGS child
// for messages whose flags changed, and "removed" items. Changes beyond the
// limit stay for the next folderSync.
import { listingItem } from '../mailboxes.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el, withAttr } from '../xml.mjs'
import { openFolderOf } from './folders.mjs'

function readLimit(request) {
  const limit = Number(attr(request, 'limit') ?? '300')
  if (!Number.isInteger(limit) || limit < 1) throw new SimError('Invalid limit', 512)
  return limit
}

registerRequest('folderSync', (ctx, request) => {
  const { handle, open, mailbox } = openFolderOf(ctx, request)
  const limit = readLimit(request)
  const changes = []
  for (const [uid, flags] of open.seen) {
    if (!mailbox.messages.has(uid)) changes.push({ uid, item: el('folderReport', { folder: handle, mode: 'removed', UID: uid }) })
    else if (mailbox.messages.get(uid).flags.join(',') !== flags) {
      const now = mailbox.messages.get(uid).flags.join(',')
      changes.push({ uid, flags: now, item: el('folderReport', { folder: handle, mode: 'updated', UID: uid }, [el('FLAGS', {}, now)]) })
    }
  }
  for (const message of mailbox.messages.values()) {
    if (open.seen.has(message.uid)) continue
    const item = withAttr(listingItem(handle, undefined, message, open.fields), 'mode', 'added')
    changes.push({ uid: message.uid, flags: message.flags.join(','), item })
  }
  const answered = changes.slice(0, limit)
  for (const change of answered) {
    if (change.flags === undefined) open.seen.delete(change.uid)
    else open.seen.set(change.uid, change.flags)
  }
  return answered.map((change) => change.item)
})
