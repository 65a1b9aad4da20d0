// Mailbox folder handles: opening a mailbox under a handle, listing a window
// of its summaries, and closing. Closing is accepted for any handle, open or
// not, and remembered so tests can see which folders a client closed.
import { holdsRight, resolveMailbox } from '../mailboxAccess.mjs'
import { LISTING_FIELDS, listingItem, sortedMessages } from '../mailboxes.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

/**
 * The mailbox a path names for the user: its own, or another account's
 * ("~owner/path") when the owner granted the right (read: "r").
 */
export function reachableMailbox({ state, user }, path, right = 'r') {
  const resolved = resolveMailbox(state, user, path)
  if (!resolved || !holdsRight(resolved, user, 'l')) throw new SimError(`Mailbox ${path} does not exist`, 541)
  if (!holdsRight(resolved, user, right)) throw new SimError(`Permission denied on ${path}`, 545)
  return resolved.mailbox
}

/** The open folder a request names with its `folder` attribute, and its mailbox. */
export function openFolderOf(ctx, request) {
  const handle = attr(request, 'folder')
  if (!handle) throw new SimError('Parameter folder is missing', 512)
  const open = ctx.session.openFolders.get(handle)
  if (!open) throw new SimError(`Folder ${handle} is not open`, 540)
  const mailbox = reachableMailbox(ctx, open.mailbox)
  return { handle, open, mailbox }
}

// folderOpen refuses a handle that is open; folderReopen opens the handle afresh either way.
registerRequest('folderOpen', (ctx, request) => openFolder(ctx, request, { reopen: false }))
registerRequest('folderReopen', (ctx, request) => openFolder(ctx, request, { reopen: true }))

function openFolder(ctx, request, { reopen }) {
  const { session } = ctx
  const handle = attr(request, 'folder')
  const path = attr(request, 'mailbox')
  if (!handle) throw new SimError('Parameter folder is missing', 512)
  if (!path) throw new SimError('Parameter mailbox is missing', 512)
  if (!reopen && session.openFolders.has(handle)) throw new SimError(`Folder ${handle} has already been opened`, 542)
  const mailbox = reachableMailbox(ctx, path)
  const fields = request.children.filter((child) => child.name === 'field').map((child) => child.text.trim())
  session.openFolders.set(handle, {
    mailbox: path,
    sortField: attr(request, 'sortField') ?? 'INTERNALDATE',
    sortOrder: attr(request, 'sortOrder') ?? 'desc',
    fields: fields.filter((field) => LISTING_FIELDS.includes(field)),
    // What the client has seen of the mailbox: UID → flags, for folderSync (areas/folderSync.mjs).
    seen: new Map([...mailbox.messages.values()].map((message) => [message.uid, message.flags.join(',')])),
  })
  return [
    el('folderReport', {
      folder: handle,
      mode: 'init',
      UIDValidity: mailbox.uidValidity,
      messages: mailbox.messages.size,
      syncID: mailbox.syncID,
    }),
  ]
}

registerRequest('folderBrowse', (ctx, request) => {
  const { handle, open, mailbox } = openFolderOf(ctx, request)
  const index = request.children.find((child) => child.name === 'index')
  if (!index) throw new SimError('Parameter index is missing', 512)
  const from = Number(attr(index, 'from') ?? '0')
  const till = Number(attr(index, 'till') ?? '0')
  if (!Number.isInteger(from) || !Number.isInteger(till) || from < 0 || till < from) {
    throw new SimError('Invalid index range', 512)
  }
  const messages = sortedMessages(mailbox, open.sortField, open.sortOrder)
  return messages.slice(from, till + 1).map((message, offset) => listingItem(handle, from + offset, message, open.fields))
})

registerRequest('folderClose', ({ session }, request) => {
  const folder = attr(request, 'folder')
  if (!folder) throw new SimError('Parameter folder is missing', 512)
  session.openFolders.delete(folder)
  session.closedFolders.push(folder)
})
