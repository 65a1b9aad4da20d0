// The client of the server's file storage: each function sends one or a few
// requests and turns the answers into records through the engine's file
// processors. Paths are checked before anything is sent (storagePaths.ts).
import {
  processFetchItemAttributes,
  processFileAttributes,
  processFileDirInfo,
  processFileList,
  processFileRead,
  processListFiles,
  processSharedFolders,
  processSkinFileRead,
} from '../core/engine/files'
import { getTARNELClient, xmlEscape, type TARNELElement } from '../core/tarnel'
import { getTransport } from '../core/transport'
import { bytesToBase64 } from '../core/transport/types'
import { checkedPath, isSafeEntryName, isSafeStoragePath, storagePath } from './storagePaths'

export interface FileListEntry {
  name: string
  type: string
  size: number
  modified: string
  created: string | null
  mimeType: string | null
}

export interface ListingEntry {
  name: string
  path: string
  type: string
  isDirectory: boolean
  size: number
  modified: string
  isShared?: boolean
  hasACL?: boolean
  hasPublicLink?: boolean
}

export interface FileContent {
  content: string
  size: number
  mimeType: string | null
}

export interface StorageInfo {
  totalSize: number
  fileCount: number
  dirCount: number
  quota: number | null
  used: number | null
}

export interface AclEntry {
  user: string
  rights: string
  displayRights: string
}

export interface FileAttributes {
  path: string
  isShared: boolean
  accessPwd: string | null
  publicUrl: string | null | undefined
  isLocked: boolean
  lockedBy: string | null
  lockTime?: string | null
  acl: AclEntry[]
  hasACL?: boolean
  hasPublicLink?: boolean
}

export interface SharedFolderNode {
  path: string
  name: string
  displayName: string
  type: string
  owner: string
  expanded: boolean
  hasChildren: boolean
  children: SharedFolderNode[]
  isVirtual?: boolean
  isDirectory?: boolean
}

export interface ShareState {
  isShared: boolean
  key?: string
  publicUrl?: string
}

const TEMPLATE_SKIN = 'tervalo'
const LOOPBACK_HOST = 'localhost'
const KEY_LENGTH = 8
const KEY_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'

async function send(name: string, args: Record<string, unknown>): Promise<TARNELElement[]> {
  return (await getTARNELClient().request(name, args)).data
}

// ---- requests as the server names them ----------------------------------------

export async function fileList(directory: string, options: { filter?: string; showHidden?: boolean } = {}): Promise<FileListEntry[]> {
  const data = await send('fileList', {
    directory: directory ? checkedPath(directory) : undefined,
    filter: options.filter,
    showHidden: options.showHidden ? 'yes' : undefined,
  })
  return processFileList<FileListEntry>(data)
}

export async function fileRead(fileName: string, options: { position?: number; limit?: number; encoding?: string } = {}): Promise<FileContent> {
  const data = await send('fileRead', {
    fileName: checkedPath(fileName),
    position: options.position === undefined ? undefined : String(options.position),
    limit: options.limit === undefined ? undefined : String(options.limit),
    encoding: options.encoding,
  })
  return processFileRead<FileContent>(data)
}

export async function fileStore(uploadId: string, fileName: string, options: { overwrite?: boolean } = {}): Promise<void> {
  await send('fileStore', { uploadID: uploadId, fileName: checkedPath(fileName), overwrite: options.overwrite ? 'yes' : undefined })
}

export async function fileDirCreate(path: string): Promise<void> {
  await send('fileDirCreate', { fileName: checkedPath(path) })
}

export async function fileCopy(path: string, newPath: string, options: { overwrite?: boolean } = {}): Promise<void> {
  await send('fileCopy', {
    fileName: checkedPath(path),
    newName: checkedPath(newPath),
    overwrite: options.overwrite ? 'yes' : undefined,
  })
}

export async function fileDirInfo(directory: string): Promise<StorageInfo> {
  const data = await send('fileDirInfo', { directory: checkedPath(directory) })
  return processFileDirInfo<StorageInfo>(data)
}

/** A skin file as Base64 text; empty when the skin has no such file. */
export async function skinFileRead(fileName: string, skinName: string): Promise<string> {
  const data = await send('skinFileRead', { fileName: checkedPath(fileName), type: 'binary', skinName })
  return processSkinFileRead(data)
}

// ---- browsing and changing ------------------------------------------------------

/** The folder's items, folders first, then by name. */
export async function listFiles(directory = '/'): Promise<ListingEntry[]> {
  // "/Docs/" names the folder "/Docs": its items are "/Docs/name", never "/Docs//name".
  const trimmed = directory.replace(/\/+$/, '')
  const folder = trimmed === '' ? '/' : storagePath(trimmed)
  const data = await send('fileList', { directory: folder === '/' ? undefined : folder })
  const parent = folder === '/' ? '' : folder
  const entries = processListFiles<Omit<ListingEntry, 'path'>>(data)
    // A listed name that is not one plain segment would make the entry's path
    // name another folder than the one listed.
    .filter((entry) => isSafeEntryName(entry.name))
    .map((entry) => ({ ...entry, path: parent + '/' + entry.name }))
  return entries.sort((a, b) => {
    if (a.isDirectory !== b.isDirectory) return a.isDirectory ? -1 : 1
    return a.name.localeCompare(b.name)
  })
}

/** Marks each entry shared, with an access list or with a public link; an entry that fails keeps no marks. */
export async function fetchItemAttributes(entries: ListingEntry[]): Promise<void> {
  for (const entry of entries) {
    try {
      const data = await send('fileAttrRead', { fileName: storagePath(entry.path) })
      const flags = processFetchItemAttributes<Pick<ListingEntry, 'isShared' | 'hasACL' | 'hasPublicLink'>>(data)
      entry.isShared = flags.isShared
      entry.hasACL = flags.hasACL
      entry.hasPublicLink = flags.hasPublicLink
    } catch {
      // the entry is shown without sharing marks
    }
  }
}

export async function createDirectory(path: string): Promise<void> {
  await send('fileDirCreate', { fileName: storagePath(path) })
}

export async function removeItem(path: string): Promise<void> {
  await send('fileRemove', { fileName: storagePath(path) })
}

export async function renameItem(path: string, newPath: string): Promise<void> {
  await send('fileRename', { fileName: storagePath(path), newName: storagePath(newPath) })
}

export async function copyItem(path: string, newPath: string): Promise<void> {
  await send('fileCopy', { fileName: storagePath(path), newName: storagePath(newPath) })
}

// ---- content ---------------------------------------------------------------------

/** Writes a whole file in one request, replacing what was there. */
export async function writeFileContent(path: string, base64: string): Promise<void> {
  const client = getTARNELClient()
  await client.request('fileWrite', {
    fileName: storagePath(path),
    type: 'binary',
    position: 'new',
    requestBody: client.formRequestBody({ xml: { node: 'base64', body: { text: base64 } } }),
  })
}

export async function uploadFile(path: string, file: Blob, onProgress?: (percent: number) => void): Promise<void> {
  let bytes: Uint8Array
  try {
    bytes = new Uint8Array(await file.arrayBuffer())
  } catch {
    throw new Error('Failed to read file')
  }
  await writeFileContent(path, bytesToBase64(bytes))
  onProgress?.(100)
}

export async function createDocumentFromTemplate(templateName: string, targetPath: string): Promise<void> {
  const template = await skinFileRead(templateName, TEMPLATE_SKIN)
  if (!template) throw new Error('Template not found: ' + templateName)
  await writeFileContent(targetPath, template)
}

/** Stores a message part (its session URL) as a file of the storage. */
export async function saveAttachmentToFiles(sourceUrl: string, targetPath: string): Promise<void> {
  const target = storagePath(targetPath)
  const response = await getTransport().request({ method: 'GET', path: sourceUrl })
  if (!response.ok) throw new Error('Failed to fetch attachment: ' + response.status)
  await writeFileContent(target, bytesToBase64(await response.bytes()))
}

// ---- URLs --------------------------------------------------------------------------

/** The session URL that downloads a file; nothing without a session or for a path that is not safe. */
export function getDownloadUrl(path: string): string | undefined {
  const client = getTARNELClient()
  const sessionId = client.getSessionId()
  if (!sessionId || !isSafeStoragePath(path)) return undefined
  // Another user's path ("~anna/...") needs its "/" here as well: it follows "/DOWNLOAD".
  const absolute = path.startsWith('/') ? path : '/' + path
  const encoded = absolute.split('/').map(encodeURIComponent).join('/')
  const base = client.getBaseUrl().replace(/\/$/, '')
  return base + '/Session/' + encodeURIComponent(sessionId) + '/DOWNLOAD' + encoded
}

/**
 * The public link of a shared file, on the host of the user's mail domain
 * (the page's own origin for a loopback account). Nothing without a key, a
 * user name, or for a name that would not stay one segment of the link.
 */
export function getPublicUrl(path: string, key: string | null | undefined): string | undefined {
  if (!key) return undefined
  const userName = getTARNELClient().getUserName()
  if (!userName) return undefined
  const name = path.slice(path.lastIndexOf('/') + 1)
  if (name === '.' || name === '..') return undefined
  let origin = window.location.origin
  const at = userName.indexOf('@')
  if (at >= 0) {
    const domain = userName.slice(at + 1)
    // Only a plain host name may become the link's host.
    if (!/^[A-Za-z0-9.-]+$/.test(domain)) return undefined
    if (domain.toLowerCase() !== LOOPBACK_HOST) origin = 'https://' + domain
  }
  const user = encodeURIComponent(userName).replace(/%40/g, '@')
  return origin + '/~' + user + '/protected/pwd/' + encodeURIComponent(key) + '/' + encodeURIComponent(name)
}

// ---- sharing, locks and rights -----------------------------------------------------

/** A public-link key: 8 letters and digits, each drawn uniformly from the strong random source. */
export function makePublicLinkKey(): string {
  let key = ''
  const byte = new Uint8Array(1)
  while (key.length < KEY_LENGTH) {
    crypto.getRandomValues(byte)
    // 248 is the largest multiple of 62 below 256; higher bytes would favour the first letters.
    if (byte[0]! < 248) key += KEY_ALPHABET[byte[0]! % KEY_ALPHABET.length]
  }
  return key
}

export async function setShared(path: string, on: boolean): Promise<ShareState> {
  const fileName = storagePath(path)
  const key = on ? makePublicLinkKey() : undefined
  const body = key ? '<accessPwd><key>' + key + '</key></accessPwd>' : '<accessPwd/>'
  await send('fileAttrWrite', { fileName, body })
  return { isShared: on, key, publicUrl: key ? getPublicUrl(fileName, key) : undefined }
}

async function readAttributes(path: string): Promise<Omit<FileAttributes, 'path'>> {
  const data = await send('fileAttrRead', { fileName: storagePath(path) })
  const record = processFileAttributes<Omit<FileAttributes, 'path'>>(data)
  for (const entry of record.acl) entry.displayRights = formatRightsStr(entry.rights)
  return record
}

export async function getFileAttributes(path: string): Promise<FileAttributes> {
  const record = await readAttributes(path)
  if (record.accessPwd) {
    record.publicUrl = getPublicUrl(path, record.accessPwd)
    record.isShared = true
  }
  return { ...record, path }
}

export async function lockFileItem(path: string, seconds = 3600): Promise<void> {
  await send('fileLock', { fileName: storagePath(path), timeout: String(seconds) })
}

export async function unlockFileItem(path: string): Promise<void> {
  await send('fileUnlock', { fileName: storagePath(path) })
}

/** Words for a file's rights letters: Read, Write and Admin; "Custom" for others, "None" for none. */
export function formatRightsStr(rights: string): string {
  if (!rights) return 'None'
  const words: string[] = []
  if (rights.includes('r')) words.push('Read')
  if (rights.includes('w')) words.push('Write')
  if (rights.includes('a')) words.push('Admin')
  return words.length > 0 ? words.join(', ') : 'Custom'
}

export async function getACL(path: string): Promise<AclEntry[]> {
  return (await readAttributes(path)).acl
}

function aclBody(entries: { user: string; rights: string }[]): string {
  if (entries.length === 0) return '<ACL mode="delete"/>'
  const items = entries.map((entry) => '<subKey key="' + xmlEscape(entry.user) + '">' + xmlEscape(entry.rights) + '</subKey>')
  return '<ACL>' + items.join('') + '</ACL>'
}

export async function setACL(path: string, user: string, rights: string): Promise<void> {
  const entries = (await getACL(path)).filter((entry) => entry.user !== user)
  entries.push({ user, rights, displayRights: formatRightsStr(rights) })
  await send('fileAttrWrite', { fileName: storagePath(path), body: aclBody(entries) })
}

export async function removeACL(path: string, user: string): Promise<void> {
  const entries = (await getACL(path)).filter((entry) => entry.user !== user)
  await send('fileAttrWrite', { fileName: storagePath(path), body: aclBody(entries) })
}

// ---- other users' folders ------------------------------------------------------------

/** The folders other users share with this one, by owner; empty when they cannot be read. */
export async function getSharedFolders(): Promise<SharedFolderNode[]> {
  try {
    const data = await send('fileSubList', {})
    return processSharedFolders<SharedFolderNode>(data)
      .map((owner) => ({ ...owner, children: owner.children.filter((folder) => isSafeStoragePath(folder.path)) }))
      .filter((owner) => owner.children.length > 0)
  } catch {
    return []
  }
}

export async function unsubscribe(path: string): Promise<void> {
  await send('fileSubUpdate', { fileName: storagePath(path), subscription: 'no' })
}
