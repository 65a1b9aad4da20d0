// Mailbox folder handles. Closing is accepted for any handle, open or not,
// and remembered so tests can see which folders a client closed.
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr } from '../xml.mjs'

registerRequest('folderClose', ({ session }, request) => {
  const folder = attr(request, 'folder')
  if (!folder) throw new SimError('Parameter folder is missing', 512)
  session.closedFolders.push(folder)
})
