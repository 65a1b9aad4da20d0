// Opening and downloading the attachment of a tile: with a desktop program in the desktop
// window, else in the browser. As in the reading pane, a type that could run script or
// navigate is shown as plain text, never as a document of this page's origin.
import { isDesktopHost } from '../../../platform/host'
import { browserViewType, openUrlNatively } from '../../../services/files/openWithProgram'
import { fetchPart, linkDownload, openObjectUrl } from '../viewer/attachmentActions'
import { partUrl } from '../viewer/messageView'
import { TILE_VIEW_TYPES, type AttachmentTile } from './attachmentTiles'

const tileUrl = (tile: AttachmentTile) => partUrl({ folder: tile.mailbox, uid: tile.uid }, { partId: tile.partId, filename: tile.filename })
const tileType = (tile: AttachmentTile) => tile.contentType || TILE_VIEW_TYPES[tile.extension] || 'application/octet-stream'

export const isViewableTile = (tile: AttachmentTile) => tile.extension in TILE_VIEW_TYPES

export async function downloadTile(tile: AttachmentTile): Promise<void> {
  const url = tileUrl(tile)
  if (isDesktopHost() && (await openUrlNatively(url, tile.filename, tileType(tile)))) return
  linkDownload(url, tile.filename)
}

export async function openTile(tile: AttachmentTile): Promise<void> {
  const url = tileUrl(tile)
  const type = tileType(tile)
  if (isDesktopHost() && (await openUrlNatively(url, tile.filename, type))) return
  if (isViewableTile(tile) && !isDesktopHost()) {
    try {
      openObjectUrl(new Blob([await fetchPart(url)], { type: browserViewType(type) }))
      return
    } catch {
      // the download below still brings the file
    }
  }
  await downloadTile(tile)
}
