// What a click, a drag and the context menu of the message list act on: the
// range of a shift-click, the messages a drag carries and the clipboard entries
// of messages copied as attachments.
import type { ClipboardAttachment } from '../../../services/mail/composer/attachmentClipboard'
import type { ListRow } from './listRows'

/**
 * The UIDs a shift-click adds to the selection: the anchor (when not selected)
 * and every unselected row between it and the clicked one. Null when either is
 * not among the shown rows (hidden by a filter, or gone), which does nothing.
 */
export function shiftRange(rows: readonly ListRow[], anchorUid: string, clickedUid: string, selected: ReadonlySet<string>): string[] | null {
  const anchor = rows.findIndex((row) => row.uid === anchorUid)
  const clicked = rows.findIndex((row) => row.uid === clickedUid)
  if (anchor < 0 || clicked < 0) return null
  const [from, to] = anchor <= clicked ? [anchor, clicked] : [clicked, anchor]
  const added: string[] = []
  if (!selected.has(anchorUid)) added.push(anchorUid)
  for (let index = from; index <= to; index += 1) {
    const uid = rows[index]!.uid
    if (!selected.has(uid) && uid !== anchorUid) added.push(uid)
  }
  return added
}

/** The selection when the row is part of it, else the row alone. */
export function actedOnUids(row: ListRow, selected: ReadonlySet<string>): string[] {
  return selected.has(row.uid) && selected.size > 0 ? [...selected] : [row.uid]
}

/** The extra drag data: what a drop outside the tree (a composer) needs to know of each message. */
export function draggedMessages(uids: readonly string[], rows: readonly ListRow[]): { uid: string; subject: string; size: number }[] {
  const byUid = new Map(rows.map((row) => [row.uid, row]))
  return uids.map((uid) => ({ uid, subject: byUid.get(uid)?.subject ?? '', size: byUid.get(uid)?.size ?? 0 }))
}

/** A message put on the attachment clipboard as a message file. */
export function messageClipboardEntry(row: ListRow, currentFolder: string): ClipboardAttachment {
  return {
    filename: (row.subject || 'message') + '.eml',
    type: 'message/rfc822',
    size: row.size || 0,
    partId: '',
    mailbox: row.folder || currentFolder,
    uid: Number(row.uid),
  }
}
