// Opening an attachment of the composer's list: a stored message in the message
// viewer, anything else with the program the user chose for its type on a desktop
// host, or in a new browser window.
import { isDesktopHost, isNativeShellHost } from '../../../platform/host'
import { getDownloadUrl } from '../../files'
import { browserViewType, isInertType, openBytesNatively, openUrlNatively, typeForFileName } from '../../files/openWithProgram'
import { readMessage, type AttachedEmail, type EmailAttachment } from '../list'
import type { ComposeAttachment } from './composerWindows'
import { messagePartUrl, messageUrl } from './sessionUrls'

const OBJECT_URL_LIFETIME_MS = 60000

function openObjectUrl(blob: Blob): void {
  const url = URL.createObjectURL(blob)
  window.open(url, '_blank')
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS)
}

/**
 * Opens a URL's file with the chosen program on a desktop host, else in a new window.
 * A browser window is a document of this application's origin: a type that can run
 * script or navigate (HTML, SVG, XML, script, unknown) is shown there only as text,
 * and the URL itself is opened only for inert types.
 */
export async function openUrlWithHandler(url: string, name: string, type?: string): Promise<void> {
  const mimeType = typeForFileName(name, type)
  if (isDesktopHost()) {
    if (await openUrlNatively(url, name, mimeType)) return
    // The desktop window opens no browser windows.
    if (isNativeShellHost()) return
  }
  try {
    const response = await fetch(url)
    if (!response.ok) throw new Error('HTTP ' + response.status)
    openObjectUrl(new Blob([await response.arrayBuffer()], { type: browserViewType(mimeType) }))
  } catch {
    if (isInertType(mimeType)) window.open(url, '_blank', 'noopener')
  }
}

async function openLocalFile(file: File, name: string, type?: string): Promise<void> {
  const mimeType = typeForFileName(name, type)
  if (isDesktopHost() && (await openBytesNatively(new Uint8Array(await file.arrayBuffer()), name, mimeType))) return
  openObjectUrl(new Blob([file], { type: browserViewType(mimeType) }))
}

/** The attached-message record of a whole stored message, for the message viewer. */
function asAttachedMessage(attachment: ComposeAttachment, message: Awaited<ReturnType<typeof readMessage>>): EmailAttachment {
  const innerEmail: AttachedEmail = {
    subject: message.subject,
    from: message.from,
    to: message.to,
    cc: message.cc,
    date: message.date instanceof Date ? message.date.toISOString() : String(message.date),
    htmlBody: message.htmlBody,
    textBody: message.textBody,
    attachments: message.attachments,
  }
  return { partId: '', filename: attachment.name, type: 'message/rfc822', size: attachment.size, disposition: 'attachment', innerEmail }
}

export interface StoredMessageView {
  attachment: EmailAttachment
  folder: string
  uid: string
}

/**
 * Opens one attachment of the list; a stored message is handed to `showMessage`.
 * Failures are swallowed: opening is a convenience, the attachment stays in the list.
 */
export async function openComposerAttachment(attachment: ComposeAttachment, showMessage: (view: StoredMessageView) => void): Promise<void> {
  try {
    const stored = attachment.mailbox && attachment.uid !== undefined
    const isMessage = attachment.isCompleteMessage || attachment.type === 'message/rfc822'
    if (stored && isMessage) {
      const uid = String(attachment.uid)
      const message = await readMessage(attachment.mailbox!, uid)
      if (attachment.isCompleteMessage) {
        showMessage({ attachment: asAttachedMessage(attachment, message), folder: attachment.mailbox!, uid })
        return
      }
      const part = message.attachments.find((candidate) => candidate.partId === attachment.partId && candidate.type === 'message/rfc822')
      if (part?.innerEmail) {
        showMessage({ attachment: part, folder: attachment.mailbox!, uid })
        return
      }
    }
    if (stored) {
      const url = attachment.partId
        ? messagePartUrl(attachment.mailbox!, attachment.uid!, attachment.partId, attachment.name)
        : messageUrl(attachment.mailbox!, attachment.uid!, attachment.name)
      await openUrlWithHandler(url, attachment.name, attachment.type)
    } else if (attachment.serverPath) {
      const url = getDownloadUrl(attachment.serverPath)
      if (url) await openUrlWithHandler(url, attachment.name, attachment.type)
    } else if (attachment.file) {
      await openLocalFile(attachment.file, attachment.name, attachment.type)
    }
  } catch {
    // nothing to tell: the attachment stays in the list
  }
}
