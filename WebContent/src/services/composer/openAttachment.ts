// Opening an attachment of the composer's list: a stored message in the message
// viewer, anything else with the program the user chose for its type on a desktop
// host, or in a new browser window.
import { getDesktopProxy, invokeNative, isDesktopHost, isNativeShellHost, type DesktopProxy } from '../../platform/host'
import { resolveFileHandler } from '../fileHandlers'
import { getDownloadUrl } from '../files'
import { readMessage, type AttachedEmail, type EmailAttachment } from '../mail'
import { bytesToBase64 } from '../transport/types'
import type { ComposeAttachment } from './composerWindows'
import { messagePartUrl, messageUrl } from './sessionUrls'

export const EXTENSION_MIME_TYPES: Readonly<Record<string, string>> = {
  pdf: 'application/pdf',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  gif: 'image/gif',
  webp: 'image/webp',
  svg: 'image/svg+xml',
  bmp: 'image/bmp',
  txt: 'text/plain',
  html: 'text/html',
  htm: 'text/html',
  css: 'text/css',
  js: 'text/javascript',
  json: 'application/json',
  xml: 'application/xml',
  mp3: 'audio/mpeg',
  wav: 'audio/wav',
  mp4: 'video/mp4',
  webm: 'video/webm',
}

const OBJECT_URL_LIFETIME_MS = 60000

/** The other desktop host's calls for opening files. */
type FileOpeningProxy = DesktopProxy & {
  SaveToTempAndOpen?(data: string, name: string, type: string, program: string | null): string
}

function typeFor(name: string, given?: string): string {
  if (given) return given
  const extension = name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : ''
  return EXTENSION_MIME_TYPES[extension] ?? 'application/octet-stream'
}

function openObjectUrl(blob: Blob): void {
  const url = URL.createObjectURL(blob)
  window.open(url, '_blank')
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS)
}

function proxySaveAndOpen(proxy: FileOpeningProxy | null, data: string, name: string, type: string, program: string | null): boolean {
  if (!proxy?.SaveToTempAndOpen) return false
  return !String(proxy.SaveToTempAndOpen(data, name, type, program)).startsWith('{')
}

/** Opens a URL's file with the chosen program on a desktop host, else in a new window. */
export async function openUrlWithHandler(url: string, name: string, type?: string): Promise<void> {
  const mimeType = typeFor(name, type)
  if (isDesktopHost()) {
    const program = resolveFileHandler(name) || null
    if (isNativeShellHost()) {
      await invokeNative('download_and_open', { url, filename: name, mimeType, program })
      return
    }
    const proxy = getDesktopProxy() as FileOpeningProxy | null
    const data = proxy?.DownloadFileBase64 ? String(proxy.DownloadFileBase64(url)) : ''
    if (data && !data.startsWith('{') && proxySaveAndOpen(proxy, data, name, mimeType, program)) return
  }
  try {
    const response = await fetch(url)
    if (!response.ok) throw new Error('HTTP ' + response.status)
    openObjectUrl(new Blob([await response.arrayBuffer()], { type: mimeType }))
  } catch {
    window.open(url, '_blank')
  }
}

async function openLocalFile(file: File, name: string, type?: string): Promise<void> {
  const mimeType = typeFor(name, type)
  if (isDesktopHost()) {
    const base64Data = bytesToBase64(new Uint8Array(await file.arrayBuffer()))
    const program = resolveFileHandler(name) || null
    if (isNativeShellHost()) {
      try {
        await invokeNative('save_to_temp_and_open', { base64Data, filename: name, mimeType, program })
        return
      } catch {
        // the other desktop host's proxy may still open it
      }
    }
    if (proxySaveAndOpen(getDesktopProxy() as FileOpeningProxy | null, base64Data, name, mimeType, program)) return
  }
  openObjectUrl(new Blob([file], { type: mimeType }))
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
