// Opening a file with a desktop program: through the native host's file commands, or the
// other desktop host's proxy calls. Both the message viewer and the composer open
// attachments this way; in a plain browser neither path exists and callers fall back to
// the browser.
import { getDesktopProxy, invokeNative, isNativeShellHost, type DesktopProxy } from '../../platform/host'
import { resolveFileHandler } from './fileHandlers'
import { bytesToBase64 } from '../core/transport/types'

/** The type a file name's extension stands for when a file comes without one. */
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

/** The given type, else the one of the name's extension, else "application/octet-stream". */
export function typeForFileName(name: string, given?: string): string {
  if (given) return given
  const dot = name.lastIndexOf('.')
  const extension = dot < 0 ? '' : name.slice(dot + 1).toLowerCase()
  return EXTENSION_MIME_TYPES[extension] ?? 'application/octet-stream'
}

type FileOpeningProxy = DesktopProxy & {
  SaveToTempAndOpen?(data: string, name: string, type: string, program: string | null): string
  DownloadFileBase64?(url: string): string
}

const desktopProxy = () => getDesktopProxy() as FileOpeningProxy | null

/** Saves the bytes to a private temporary file and opens it; false when no program took it. */
export async function openBytesNatively(bytes: Uint8Array, filename: string, mimeType: string): Promise<boolean> {
  const base64Data = bytesToBase64(bytes)
  const program = resolveFileHandler(filename) || null
  if (isNativeShellHost()) {
    try {
      await invokeNative('save_to_temp_and_open', { base64Data, filename, mimeType, program })
      return true
    } catch {
      return false
    }
  }
  const proxy = desktopProxy()
  if (proxy?.SaveToTempAndOpen) return !String(proxy.SaveToTempAndOpen(base64Data, filename, mimeType, program)).startsWith('{')
  return false
}

/** Downloads the URL's file and opens it; false when it could not be fetched or opened. */
export async function openUrlNatively(url: string, filename: string, mimeType: string): Promise<boolean> {
  const program = resolveFileHandler(filename) || null
  if (isNativeShellHost()) {
    try {
      await invokeNative('download_and_open', { url, filename, mimeType, program })
      return true
    } catch {
      return false
    }
  }
  const proxy = desktopProxy()
  if (!proxy?.DownloadFileBase64 || !proxy.SaveToTempAndOpen) return false
  const data = String(proxy.DownloadFileBase64(url) ?? '')
  if (!data || data.startsWith('{')) return false
  return !String(proxy.SaveToTempAndOpen(data, filename, mimeType, program)).startsWith('{')
}

/** Types a browser shows without running anything the part carries. */
export function isInertType(type: string): boolean {
  const base = type.toLowerCase().split(';')[0]!.trim()
  if (base === 'image/svg+xml') return false
  return /^(image|audio|video)\//.test(base) || base === 'application/pdf' || base === 'text/plain'
}

/** The type a part is shown with in a browser window: its own when inert, else plain text. */
export function browserViewType(type: string): string {
  return isInertType(type) ? type : 'text/plain;charset=utf-8'
}
