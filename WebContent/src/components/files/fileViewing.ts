// Showing and downloading a file of the storage (the files view's, an event's or a task's):
// with a desktop program where the host has one, else in a new browser window.
import { getDownloadUrl } from '../../services/files'
import { browserViewType, openUrlNatively, typeForFileName } from '../../services/files/openWithProgram'
import type { FileViewItem } from '../../services/files/fileItems'

const OBJECT_URL_LIFETIME_MS = 60_000

/**
 * Opens a file for viewing. In a browser the bytes are shown from an object
 * URL, which has the page's own origin: only inert types keep their type,
 * anything that could run script (HTML, SVG) is shown as plain text.
 */
export async function viewFile(item: Pick<FileViewItem, 'path' | 'name'>): Promise<void> {
  const url = getDownloadUrl(item.path)
  if (!url) return
  const type = typeForFileName(item.name)
  if (await openUrlNatively(url, item.name, type)) return
  try {
    const response = await fetch(url)
    if (!response.ok) throw new Error('HTTP ' + response.status)
    const blob = new Blob([await response.arrayBuffer()], { type: browserViewType(type) })
    const objectUrl = URL.createObjectURL(blob)
    window.open(objectUrl, '_blank')
    setTimeout(() => URL.revokeObjectURL(objectUrl), OBJECT_URL_LIFETIME_MS)
  } catch {
    // Viewing is a convenience: a file that cannot be fetched stays where it is.
  }
}

/** Downloads a file through its session URL in a new window. */
export function downloadFile(item: FileViewItem): void {
  const url = getDownloadUrl(item.path)
  if (url) window.open(url, '_blank')
}
