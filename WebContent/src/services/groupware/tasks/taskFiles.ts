// A task's files live in the file storage under "Task Attachments", in a
// folder named after the task; the description keeps a marker line
// "[taskfiles:PATH|rw]" (or "|r") and a link line for people reading it
// elsewhere. Folder making, listing and uploading are the event files' own.
import { fileDirCreate, setACL } from '../../files'
import { ownStoragePath } from '../calendar/eventFolder'

export const TASK_FILES_ROOT = 'Task Attachments'
export const UNTITLED_TASK = 'Untitled Task'
export const TASK_FILES_LINK_PREFIX = '📎 Task files: '

const UNSAFE_NAME_CHARACTERS = /[/\\:*?"<>|]/g
const CONTROL_CHARACTERS = /[\u0000-\u001f\u007f]/g
const FILES_MARKER = /^\[taskfiles:(.*)\|(rw|r)\]$/

/** The task's folder; a title that names nothing (empty, ".", "..") falls back to "Untitled Task". */
export function taskFolderName(summary: string): string {
  const name = summary.replace(CONTROL_CHARACTERS, '').replace(UNSAFE_NAME_CHARACTERS, '_').trim()
  return TASK_FILES_ROOT + '/' + (name === '' || name === '.' || name === '..' ? UNTITLED_TASK : name)
}

export function readTaskFilesMarker(description: string | undefined): { folder: string; writable: boolean } | null {
  for (const line of (description ?? '').split('\n')) {
    const match = FILES_MARKER.exec(line.trim())
    if (match) return { folder: match[1]!, writable: match[2] === 'rw' }
  }
  return null
}

function isMarkerLine(line: string): boolean {
  const trimmed = line.trim()
  return FILES_MARKER.test(trimmed) || trimmed.startsWith(TASK_FILES_LINK_PREFIX.trim())
}

/** The description as people read it, without the marker lines. */
export function taskDescriptionWithoutMarkers(description: string | undefined): string {
  return (description ?? '')
    .split('\n')
    .filter((line) => !isMarkerLine(line))
    .join('\n')
    .replace(/\s+$/, '')
}

/** The description with the link line and the folder marker appended. */
export function withTaskFilesMarker(description: string, folder: string, writable: boolean, serverOrigin: string): string {
  const lines = [taskDescriptionWithoutMarkers(description)].filter((text) => text !== '')
  if (serverOrigin) lines.push('', TASK_FILES_LINK_PREFIX + serverOrigin + '/filebrowser.tvlq?subDir=' + encodeURIComponent(folder))
  lines.push(`[taskfiles:${folder}|${writable ? 'rw' : 'r'}]`)
  return lines.join('\n')
}

/**
 * Makes the task's folder (or reuses the one it has) and gives every
 * participant its right on it; answers the path the description keeps
 * ("~user/..."). Single failures are passed over: the save goes on.
 */
export async function prepareTaskFolder(options: {
  summary: string
  existing?: string
  participants: readonly string[]
  writable: boolean
  loginName: string
}): Promise<string> {
  const folder = options.existing ? ownStoragePath(options.existing, options.loginName) : taskFolderName(options.summary)
  if (!options.existing) {
    await fileDirCreate(TASK_FILES_ROOT).catch(() => undefined)
    await fileDirCreate(folder).catch(() => undefined)
  }
  for (const participant of options.participants) {
    await setACL(folder, participant, options.writable ? 'lrw' : 'lr').catch(() => undefined)
  }
  return options.loginName ? '~' + options.loginName + '/' + folder : folder
}
