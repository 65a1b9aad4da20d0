// Uploading several chosen files into one folder, one after the other. Each
// file has its own state, so a file that fails is named on its own while the
// others go on; a file counts as done only once the server has stored it.
import { childPath, isValidItemName } from './fileItems'
import { uploadFile } from './fileStorage'

export type UploadStatus = 'waiting' | 'uploading' | 'done' | 'failed'

export interface UploadEntry {
  name: string
  size: number
  status: UploadStatus
  /** The reason of a failure. */
  error?: string
}

export const INVALID_NAME = 'Invalid file name'

/**
 * Uploads the files into `folder` in turn. `onChange` sees the entries after
 * every step (the caller shows them as the progress); the answer is the final list.
 */
export async function uploadFiles(folder: string, files: readonly File[], onChange: (entries: UploadEntry[]) => void): Promise<UploadEntry[]> {
  const entries: UploadEntry[] = files.map((file) => ({ name: file.name, size: file.size, status: 'waiting' }))
  const report = () => onChange(entries.map((entry) => ({ ...entry })))
  report()
  for (const [index, file] of files.entries()) {
    const entry = entries[index]!
    if (!isValidItemName(file.name)) {
      Object.assign(entry, { status: 'failed', error: INVALID_NAME })
      report()
      continue
    }
    entry.status = 'uploading'
    report()
    try {
      await uploadFile(childPath(folder, file.name), file)
      entry.status = 'done'
    } catch (error) {
      Object.assign(entry, { status: 'failed', error: error instanceof Error ? error.message : String(error) })
    }
    report()
  }
  return entries
}

/** Files finished (done or failed) against all, for the progress bar. */
export function uploadProgress(entries: readonly UploadEntry[]): { finished: number; total: number; percent: number } {
  const finished = entries.filter((entry) => entry.status === 'done' || entry.status === 'failed').length
  const total = entries.length
  return { finished, total, percent: total === 0 ? 100 : Math.round((finished / total) * 100) }
}
