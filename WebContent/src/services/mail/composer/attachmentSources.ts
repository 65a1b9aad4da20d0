// The four ways an attachment gets into a composer, each turned into the
// composer's attachment reference: a local file, a file of the file storage,
// a stored message, and whatever the attachment clipboard holds.
import type { ListingEntry } from '../../files'
import type { ClipboardAttachment } from './attachmentClipboard'
import type { ComposeAttachment, ForwardAttachment } from './composerWindows'

/** A message chosen in the message picker. */
export interface PickedMessage {
  folder: string
  uid: string | number
  subject: string
  size: number
}

export function fromLocalFile(file: File): ComposeAttachment {
  return { name: file.name, size: file.size, type: file.type, file }
}

export function fromStorageFile(entry: Pick<ListingEntry, 'name' | 'path' | 'size'>): ComposeAttachment {
  return { name: entry.name, size: entry.size || 0, serverPath: entry.path }
}

export function fromStoredMessage(message: PickedMessage): ComposeAttachment {
  return {
    name: (message.subject || 'message') + '.eml',
    size: message.size || 0,
    type: 'message/rfc822',
    mailbox: message.folder,
    uid: message.uid,
    isCompleteMessage: true,
  }
}

export function fromClipboardEntry(entry: ClipboardAttachment): ComposeAttachment {
  if ('serverPath' in entry) return { name: entry.filename, size: entry.size, type: entry.type, serverPath: entry.serverPath }
  const attachment: ComposeAttachment = { name: entry.filename, size: entry.size, type: entry.type, mailbox: entry.mailbox, uid: entry.uid }
  if (entry.partId) attachment.partId = entry.partId
  if (!entry.partId && entry.type === 'message/rfc822') attachment.isCompleteMessage = true
  return attachment
}

export function fromForwardAttachment(entry: ForwardAttachment): ComposeAttachment {
  return {
    name: entry.name,
    size: entry.size,
    type: entry.type,
    partId: entry.partId,
    contentId: entry.contentId,
    mailbox: entry.mailbox,
    uid: entry.uid,
  }
}

/** Whether the attachment can be opened: it has a source and is not being uploaded. */
export function hasOpenableSource(attachment: Pick<ComposeAttachment, 'mailbox' | 'uid' | 'serverPath' | 'file' | 'uploadProgress'>): boolean {
  if (attachment.uploadProgress !== undefined && attachment.uploadProgress < 100) return false
  return Boolean((attachment.mailbox && attachment.uid !== undefined) || attachment.serverPath || attachment.file)
}
