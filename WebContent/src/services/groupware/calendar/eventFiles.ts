// The event's files folder and the marker lines an event's description keeps
// about it: "[eventfiles:PATH|rw]" (or "|r"), the link line for people, and the
// older "[file:PATH|NAME|SIZE]" lines of single files.
export const EVENT_FILES_ROOT = 'Event Attachments'
export const UNTITLED_EVENT = 'Untitled Event'
export const FILES_LINK_PREFIX = '📎 Event files: '

const UNSAFE_NAME_CHARACTERS = /[/\\:*?"<>|]/g
// Control characters would make a name the file storage cannot show or keep.
const CONTROL_CHARACTERS = /[\u0000-\u001f\u007f]/g

/**
 * The folder of an event's files, named after its title. The title is user
 * text: characters a path gives meaning to are replaced, and a title that
 * would name the folder itself or its parent (".", "..") or nothing at all
 * falls back to "Untitled Event".
 */
export function eventFolderName(title: string): string {
  const name = title.replace(CONTROL_CHARACTERS, '').replace(UNSAFE_NAME_CHARACTERS, '_').trim()
  const safe = name === '' || name === '.' || name === '..' ? UNTITLED_EVENT : name
  return EVENT_FILES_ROOT + '/' + safe
}

export interface FilesMarker {
  folder: string
  writable: boolean
}

export interface SingleFileMarker {
  path: string
  name: string
  size: number
}

const FILES_MARKER = /^\[eventfiles:(.*)\|(rw|r)\]$/
const FILE_MARKER = /^\[file:([^|\]]*)\|([^|\]]*)\|(\d*)\]$/

function isMarkerLine(line: string): boolean {
  const trimmed = line.trim()
  return FILES_MARKER.test(trimmed) || FILE_MARKER.test(trimmed) || trimmed.startsWith(FILES_LINK_PREFIX.trim())
}

export function readFilesMarker(description: string | undefined): FilesMarker | null {
  for (const line of (description ?? '').split('\n')) {
    const match = FILES_MARKER.exec(line.trim())
    if (match) return { folder: match[1]!, writable: match[2] === 'rw' }
  }
  return null
}

export function readFileMarkers(description: string | undefined): SingleFileMarker[] {
  const found: SingleFileMarker[] = []
  for (const line of (description ?? '').split('\n')) {
    const match = FILE_MARKER.exec(line.trim())
    if (match) found.push({ path: match[1]!, name: match[2]!, size: parseInt(match[3] || '0', 10) })
  }
  return found
}

/** The description as people read it: without the marker lines, and without the blank lines they leave at its end. */
export function descriptionWithoutMarkers(description: string | undefined): string {
  return (description ?? '')
    .split('\n')
    .filter((line) => !isMarkerLine(line))
    .join('\n')
    .replace(/\s+$/, '')
}

/** The host name of the server's address; the file browser is always reached over https there. */
function serverHostName(serverOrigin: string): string {
  try {
    return new URL(serverOrigin).hostname
  } catch {
    return ''
  }
}

/** The link line and the marker of the event's files folder, appended to the description. */
export function withFilesMarker(description: string, folder: string, writable: boolean, serverOrigin: string): string {
  const host = serverHostName(serverOrigin)
  const link = host ? FILES_LINK_PREFIX + 'https://' + host + '/filebrowser.tvlq?subDir=' + encodeURIComponent(folder) : ''
  const lines = [descriptionWithoutMarkers(description)].filter((text) => text !== '')
  if (link) lines.push(...(lines.length ? ['', link] : [link]))
  lines.push(`[eventfiles:${folder}|${writable ? 'rw' : 'r'}]`)
  return lines.join('\n')
}
