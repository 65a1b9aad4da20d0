// Opening, downloading and saving the attachments of a shown message: with a desktop
// program through the host's file commands when the page runs in the desktop window,
// else in the browser. Parts of native IMAP messages come through the IMAP client.
//
// A part that can run script or navigate (HTML, SVG, XML, JavaScript, an unknown type)
// never opens as a document of this page's origin, where its script would run with the
// user's session: the browser shows it as plain text instead.
import { $t } from '../../../i18n'
import { isDesktopHost } from '../../../platform/host'
import { cacheAttachment, getCachedAttachment } from '../../../services/mail/cache/attachmentCache'
import { isOffline } from '../../../services/core/connectivity'
import { saveAttachmentToFiles } from '../../../services/files/fileStorage'
import { browserViewType, isInertType, openBytesNatively, openUrlNatively, typeForFileName } from '../../../services/files/openWithProgram'
import * as imap from '../../../services/mail/imap/client'
import { nativeMailboxOf } from '../../../services/mail/list'
import { base64ToBytes } from '../../../services/core/transport/types'
import { errorText } from '../../../services/core/errorText'
import { partUrl, type ShownAttachment, type ShownMessage } from './messageView'

const OBJECT_URL_LIFETIME_MS = 60000

export function attachmentType(attachment: Pick<ShownAttachment, 'filename' | 'type'>): string {
  return typeForFileName(attachment.filename, attachment.type)
}

async function nativePartBytes(message: ShownMessage, attachment: ShownAttachment): Promise<Uint8Array> {
  const native = nativeMailboxOf(message.folder)!
  const answer = await imap.getAttachmentBase64(native.accountId, native.mailbox, message.uid, attachment.partId)
  return base64ToBytes(answer.data_base64)
}

/** Shows the bytes in a new browser window; the URL is given up a minute later, also when the window was blocked. */
export function openObjectUrl(bytes: Blob): void {
  const url = URL.createObjectURL(bytes)
  try {
    window.open(url, '_blank')
  } finally {
    setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS)
  }
}

export function linkDownload(href: string, filename: string): void {
  const link = document.createElement('a')
  link.href = href
  link.download = filename
  link.rel = 'noopener'
  document.body.appendChild(link)
  link.click()
  link.remove()
}

export async function fetchPart(url: string): Promise<Blob> {
  const response = await fetch(url)
  if (!response.ok) throw new Error('HTTP ' + response.status + ': ' + response.statusText)
  return response.blob()
}

/** Opens the cached copy, else the server's part, with a desktop program; false when neither opened. */
async function openInDesktop(message: ShownMessage, attachment: ShownAttachment, type: string): Promise<boolean | 'offline'> {
  const cached = await getCachedAttachment(message.folder, message.uid, attachment.partId)
  if (cached) return openBytesNatively(new Uint8Array(await cached.data.arrayBuffer()), attachment.filename, type)
  if (isOffline.value) return 'offline'
  const url = partUrl(message, attachment)
  if (!(await openUrlNatively(url, attachment.filename, type))) return false
  // Kept for reading offline later; a failed fetch only means no copy.
  void fetchPart(url)
    .then((blob) => cacheAttachment(message.folder, message.uid, attachment.partId, attachment.filename, type, blob))
    .catch(() => undefined)
  return true
}

export async function downloadAttachment(message: ShownMessage, attachment: ShownAttachment): Promise<void> {
  const type = attachmentType(attachment)
  try {
    if (nativeMailboxOf(message.folder)) {
      const bytes = await nativePartBytes(message, attachment)
      if (!(await openBytesNatively(bytes, attachment.filename, type)) && !isDesktopHost()) {
        const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'application/octet-stream' }))
        linkDownload(url, attachment.filename)
        setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS)
      }
      return
    }
    if (isDesktopHost()) {
      if ((await openInDesktop(message, attachment, type)) === 'offline') window.alert($t('viewer.notAvailableOffline'))
      return
    }
    linkDownload(partUrl(message, attachment), attachment.filename)
  } catch {
    // opening is a convenience: the attachment stays where it is
  }
}

export async function viewAttachment(message: ShownMessage, attachment: ShownAttachment): Promise<void> {
  const type = attachmentType(attachment)
  const shownType = browserViewType(type)
  try {
    if (nativeMailboxOf(message.folder)) {
      const bytes = await nativePartBytes(message, attachment)
      if (await openBytesNatively(bytes, attachment.filename, type)) return
      if (!isDesktopHost()) openObjectUrl(new Blob([bytes as BlobPart], { type: shownType }))
      return
    }
    if (isDesktopHost()) {
      const opened = await openInDesktop(message, attachment, type)
      if (opened === 'offline') window.alert($t('viewer.notAvailableOffline'))
      // The desktop window opens no browser windows: a part no program took stays unopened.
      return
    }
    openObjectUrl(new Blob([await fetchPart(partUrl(message, attachment))], { type: shownType }))
  } catch {
    // The server's part URL itself would open the part as a document of this origin
    // whatever its type; only inert types may go there.
    if (!isOffline.value && !isDesktopHost() && isInertType(type) && !nativeMailboxOf(message.folder))
      window.open(partUrl(message, attachment), '_blank', 'noopener')
  }
}

/** Saves into the file storage; answers the text to tell the user. */
export async function saveToFiles(message: ShownMessage, attachment: ShownAttachment, folder: string, name: string): Promise<string> {
  const target = folder.endsWith('/') ? folder + name : folder + '/' + name
  try {
    await saveAttachmentToFiles(partUrl(message, attachment), target)
    return $t('viewer.savedToFiles', name)
  } catch (failure) {
    return $t('viewer.saveFailed', name, errorText(failure, ''))
  }
}
