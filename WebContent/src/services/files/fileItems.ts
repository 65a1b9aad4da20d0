// The items the files view shows and the small texts around them: where an
// item comes from (a listing or the files index), the names a user may type,
// the paths built from them, sizes, dates, breadcrumbs and the quota line.
import type { ClipboardAttachment } from '../mail/composer/attachmentClipboard'
import type { ListingEntry, StorageInfo } from './fileStorage'
import type { FilesIndexEntry } from './filesIndex'

export interface FileViewItem {
  name: string
  /** Absolute ("/Docs/a.txt") or another user's ("~anna/Shared/a.txt"). */
  path: string
  type: 'directory' | 'file'
  size: number
  modified?: string
  isDirectory: boolean
  isShared: boolean
  hasACL: boolean
  hasPublicLink: boolean
}

export function itemFromListing(entry: ListingEntry): FileViewItem {
  return {
    name: entry.name,
    path: entry.path,
    type: entry.isDirectory ? 'directory' : 'file',
    size: entry.size,
    modified: entry.modified || undefined,
    isDirectory: entry.isDirectory,
    isShared: entry.isShared ?? false,
    hasACL: entry.hasACL ?? false,
    hasPublicLink: entry.hasPublicLink ?? false,
  }
}

export function itemFromIndex(entry: FilesIndexEntry): FileViewItem {
  const hasACL = entry.acl.length > 0
  const hasPublicLink = entry.accessKey !== ''
  return {
    name: entry.name,
    path: '/' + entry.path,
    type: entry.isDirectory ? 'directory' : 'file',
    size: entry.size,
    modified: entry.dateModified || undefined,
    isDirectory: entry.isDirectory,
    isShared: hasACL || hasPublicLink,
    hasACL,
    hasPublicLink,
  }
}

/**
 * Whether a typed name can become one item of a folder. A separator would put
 * the item into another folder, "." and ".." name folders that exist already,
 * and control characters do not survive the way to the server.
 */
export function isValidItemName(name: string): boolean {
  if (name.trim() === '' || name === '.' || name === '..') return false
  return !/[/\\\u0000-\u001f\u007f]/.test(name)
}

/** The path of an item named `name` inside `folder`, with exactly one "/" between them. */
export function childPath(folder: string, name: string): string {
  const parent = folder.replace(/\/+$/, '')
  return parent + '/' + name
}

/** The folder that holds a path: "/" for items at the top. */
export function parentFolder(path: string): string {
  const slash = path.lastIndexOf('/')
  return slash <= 0 ? '/' : path.slice(0, slash)
}

export interface Breadcrumb {
  label: string
  path: string
}

/** One crumb per segment; another user's path starts with "~user" as one crumb. */
export function breadcrumbs(path: string): Breadcrumb[] {
  const segments = path.split('/').filter(Boolean)
  const crumbs: Breadcrumb[] = []
  let at = ''
  for (const [index, segment] of segments.entries()) {
    at = index === 0 && segment.startsWith('~') ? segment : at + '/' + segment
    crumbs.push({ label: segment, path: at })
  }
  return crumbs
}

const UNITS = ['B', 'KB', 'MB', 'GB']

/** "-" for no size; else B, KB, MB or GB with one decimal above bytes. */
export function formatItemSize(size: number | undefined): string {
  if (size === undefined || !Number.isFinite(size) || size < 0) return '-'
  let value = size
  let unit = 0
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024
    unit += 1
  }
  return unit === 0 ? value + ' B' : value.toFixed(1) + ' ' + UNITS[unit]
}

/** The server's date text (YYYYMMDDTHHMMSS, UTC) or any date the browser reads; null when unreadable. */
export function parseItemDate(text: string | undefined): Date | null {
  if (!text) return null
  const server = /^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(\d{2}))?$/.exec(text)
  const date = server
    ? new Date(Date.UTC(+server[1]!, +server[2]! - 1, +server[3]!, +(server[4] ?? 0), +(server[5] ?? 0), +(server[6] ?? 0)))
    : new Date(text)
  return Number.isNaN(date.getTime()) ? null : date
}

/** "-" for none or an unreadable date; else the locale's date and the hour and minute. */
export function formatItemDate(text: string | undefined): string {
  const date = parseItemDate(text)
  if (!date) return '-'
  return date.toLocaleDateString() + ' ' + date.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' })
}

/** The sizes of the quota line: "0 B", else one decimal from MB up. */
export function formatQuotaSize(bytes: number): string {
  if (bytes <= 0) return '0 B'
  const units = ['B', 'KB', 'MB', 'GB', 'TB']
  const index = Math.min(units.length - 1, Math.floor(Math.log(bytes) / Math.log(1024)))
  const value = bytes / 1024 ** index
  return (index >= 2 ? value.toFixed(1) : String(Math.round(value))) + ' ' + units[index]
}

export interface QuotaView {
  used: number
  limit: number
  percent: number
  level: 'high' | 'raised' | 'normal'
}

/** The quota line, or null when the server names no size limit. The used size is `used`, else the total of all files. */
export function quotaView(info: StorageInfo | null): QuotaView | null {
  if (!info || !info.quota || info.quota <= 0) return null
  const used = info.used ?? info.totalSize
  const percent = Math.min(100, Math.round((used / info.quota) * 100))
  return { used, limit: info.quota, percent, level: percent > 90 ? 'high' : percent > 70 ? 'raised' : 'normal' }
}

export type FilePreset = 'l' | 'lr' | 'lrw' | 'lrwda'

export const FILE_PRESETS: readonly { value: FilePreset; key: string }[] = [
  { value: 'l', key: 'files.allow' },
  { value: 'lr', key: 'files.read' },
  { value: 'lrw', key: 'files.write' },
  { value: 'lrwda', key: 'files.admin' },
]

/** The preset a file's rights letters stand for; null when they match none. */
export function filePresetFromRights(rights: string): FilePreset | null {
  const letters = [...rights].sort().join('')
  if (letters === 'l') return 'l'
  if (letters === 'lr') return 'lr'
  if (letters === 'lrw') return 'lrw'
  if (['l', 'r', 'w', 'd', 'a'].every((letter) => rights.includes(letter))) return 'lrwda'
  return null
}

/** The name with the extension (".docx") appended unless it ends with it already. */
export function withExtension(name: string, extension: string): string {
  return name.toLowerCase().endsWith(extension.toLowerCase()) ? name : name + extension
}

/** The attachment clipboard's reference to a storage file. */
export function clipboardEntry(item: FileViewItem): ClipboardAttachment {
  return { filename: item.name, type: 'application/octet-stream', size: item.size || 0, serverPath: item.path }
}
