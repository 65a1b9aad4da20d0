// The tiles of an attachment search: one per attachment of the found messages that
// passes the search's extension and content filters. A hit that came without its
// attachment list is read from the server and its parts are found in the structure.
import { byteSizeText } from '../../../services/mail/display/byteSize'
import type { TARNELElement } from '../../../services/core/tarnel'
import type { AttachmentContentMatches, SearchResult } from '../../../services/mail/search'

export interface AttachmentTile {
  id: string
  filename: string
  extension: string
  size: number
  partId: string
  contentType: string
  mailbox: string
  uid: string
  from: string
  to: string
  subject: string
  date: Date | null
  /** The message lies in a sent or drafts mailbox: the other party is the recipient. */
  isSent: boolean
}

/** A part of a message that the tiles show. */
export interface TilePart {
  filename: string
  partId: string
  size: number
  contentType: string
}

export interface TileFilters {
  extensions: readonly string[]
  contentMatches: AttachmentContentMatches
}

/** What a tile opens in a browser window, by extension. */
export const TILE_VIEW_TYPES: Readonly<Record<string, string>> = {
  pdf: 'application/pdf',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  png: 'image/png',
  gif: 'image/gif',
  webp: 'image/webp',
  svg: 'image/svg+xml',
  txt: 'text/plain',
  log: 'text/plain',
  csv: 'text/csv',
  html: 'text/html',
  htm: 'text/html',
  mp3: 'audio/mpeg',
  wav: 'audio/wav',
  ogg: 'audio/ogg',
  mp4: 'video/mp4',
  webm: 'video/webm',
}

export function extensionOf(filename: string): string {
  const dot = filename.lastIndexOf('.')
  return dot < 0 ? '' : filename.slice(dot + 1).toLowerCase()
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '')

/** Whether a MIME element of a message's structure is a file part, and if so which. */
function filePart(element: TARNELElement): TilePart | null {
  const filename = text(element['Disposition-filename']) || text(element['Type-name']) || text(element.filename) || text(element.name)
  if (!filename) return null
  const type = text(element.type).toLowerCase()
  const subtype = text(element.subtype).toLowerCase()
  const disposition = text(element.disposition).toLowerCase()
  const isFile =
    disposition === 'attachment' ||
    (disposition === 'inline' && type !== 'text') ||
    (type !== 'multipart' && !(type === 'text' && (subtype === 'html' || subtype === 'plain')))
  if (!isFile) return null
  const size = Number(element.estimatedSize ?? element.size ?? 0)
  return {
    filename,
    partId: text(element.partID),
    size: Number.isFinite(size) ? size : 0,
    contentType: text(element.type) + '/' + (text(element.subtype) || 'octet-stream'),
  }
}

/** Every file part in a read message's elements, depth first. */
export function structureParts(elements: readonly TARNELElement[]): TilePart[] {
  const parts: TilePart[] = []
  const walk = (element: TARNELElement) => {
    if (element._tagName === 'MIME') {
      const part = filePart(element)
      if (part) parts.push(part)
    }
    for (const child of element._children ?? []) walk(child)
  }
  elements.forEach(walk)
  return parts
}

const filtersSet = (filters: TileFilters) => filters.extensions.length > 0 || Object.keys(filters.contentMatches).length > 0

function passes(result: SearchResult, filename: string, filters: TileFilters): boolean {
  if (filters.extensions.length > 0 && !filters.extensions.includes(extensionOf(filename))) return false
  const matched = filters.contentMatches[result.mailbox + ':' + result.uid]
  return !matched || matched.includes(filename)
}

function tileOf(result: SearchResult, part: TilePart): AttachmentTile {
  const mailbox = result.mailbox.toLowerCase()
  return {
    id: result.uid + '-' + part.partId,
    filename: part.filename,
    extension: extensionOf(part.filename),
    size: part.size,
    partId: part.partId,
    contentType: part.contentType,
    mailbox: result.mailbox,
    uid: result.uid,
    from: result.from,
    to: result.to,
    subject: result.subject,
    date: result.date,
    isSent: mailbox.includes('sent') || mailbox.includes('drafts'),
  }
}

/**
 * The tiles of one hit. `readParts` reads the message's structure when the hit came without
 * its attachments (null when that failed). With no part to show and no filter set, the
 * message still gets one tile, as the search found it for its attachments.
 */
export async function tilesOfResult(
  result: SearchResult,
  filters: TileFilters,
  readParts: (result: SearchResult) => Promise<TilePart[] | null>,
): Promise<AttachmentTile[]> {
  if (result.attachments) {
    return result.attachments
      .filter((attachment) => passes(result, attachment.filename, filters))
      .map((attachment) =>
        tileOf(result, {
          filename: attachment.filename,
          partId: attachment.partId,
          size: attachment.size,
          contentType: attachment.contentType ?? '',
        }),
      )
  }
  const parts = (await readParts(result)) ?? []
  const tiles = parts.filter((part) => passes(result, part.filename, filters)).map((part) => tileOf(result, part))
  if (tiles.length === 0 && !filtersSet(filters)) return [tileOf(result, { filename: 'Attachment', partId: '1', size: 0, contentType: '' })]
  return tiles
}

/** The tiles of all hits, the structures read one message after another. */
export async function buildTiles(
  results: readonly SearchResult[],
  filters: TileFilters,
  readParts: (result: SearchResult) => Promise<TilePart[] | null>,
): Promise<AttachmentTile[]> {
  const tiles: AttachmentTile[] = []
  for (const result of results) tiles.push(...(await tilesOfResult(result, filters, readParts)))
  return tiles
}

/** A tile's size: nothing for 0, else bytes, KB or MB with one decimal. */
export function tileSize(bytes: number): string {
  return bytes ? byteSizeText(bytes) : ''
}

/** The other party's name: the recipient of a sent message, else the sender. */
export function otherParty(tile: Pick<AttachmentTile, 'isSent' | 'from' | 'to'>): string {
  const address = tile.isSent ? tile.to : tile.from
  const angle = address.indexOf('<')
  if (angle > 0 && address.slice(0, angle).trim()) return address.slice(0, angle).trim().replace(/^"|"$/g, '')
  const at = address.indexOf('@')
  return (at >= 0 ? address.slice(0, at) : address).replace(/^</, '').trim()
}
