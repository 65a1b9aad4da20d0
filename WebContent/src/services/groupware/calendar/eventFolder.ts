// The event's files folder in the file storage: made on first use, readable
// (or also writable) for every attendee, and listed and filled by the editor
// and the detail panel.
import { fileDirCreate, fileList, setACL, uploadFile } from '../../files'
import { EVENT_FILES_ROOT, eventFolderName } from './eventFiles'

export interface EventFile {
  name: string
  size: number
  path: string
}

/** The folder as the storage requests of the user's own storage name it (without "~user/"). */
export function ownStoragePath(folder: string, loginName: string): string {
  const prefix = '~' + loginName + '/'
  return loginName && folder.startsWith(prefix) ? folder.slice(prefix.length) : folder
}

/**
 * Makes the event's folder (or takes the given one) and gives every attendee
 * its right on it; answers the path the description keeps ("~user/..." when
 * the login name is known). Failures of single steps are passed over.
 */
export async function prepareEventFolder(options: {
  title: string
  existing?: string
  attendees: readonly string[]
  writable: boolean
  loginName: string
}): Promise<string> {
  const folder = options.existing ? ownStoragePath(options.existing, options.loginName) : eventFolderName(options.title)
  if (!options.existing) {
    await fileDirCreate(EVENT_FILES_ROOT).catch(() => undefined)
    await fileDirCreate(folder).catch(() => undefined)
  }
  for (const attendee of options.attendees) {
    await setACL(folder, attendee, options.writable ? 'lrw' : 'lr').catch(() => undefined)
  }
  return options.loginName ? '~' + options.loginName + '/' + folder : folder
}

export async function listEventFiles(folder: string, loginName: string): Promise<EventFile[]> {
  const path = ownStoragePath(folder, loginName)
  const entries = await fileList(path)
  return entries
    .filter((entry) => entry.type !== 'directory')
    .map((entry) => ({ name: entry.name, size: entry.size ?? 0, path: path.replace(/\/$/, '') + '/' + entry.name }))
}

/** Stores chosen files into the folder; a file that fails is passed over. Answers how many were stored. */
export async function uploadEventFiles(folder: string, loginName: string, files: readonly File[]): Promise<number> {
  const path = ownStoragePath(folder, loginName)
  let stored = 0
  for (const file of files) {
    try {
      await uploadFile(path.replace(/\/$/, '') + '/' + file.name.replace(/[/\\]/g, '_'), file)
      stored += 1
    } catch {
      // the other files still go in
    }
  }
  return stored
}
