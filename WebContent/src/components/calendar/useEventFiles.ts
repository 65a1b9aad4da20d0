// The event's files folder in the editor: read from the stored event's
// marker, made on first use (the title names it, every attendee gets a right
// on it), filled by upload or from the file storage.
import { ref, type Ref } from 'vue'
import { fileCopy, type ListingEntry } from '../../services/files'
import {
  listEventFiles,
  ownStoragePath,
  prepareEventFolder,
  readFileMarkers,
  readFilesMarker,
  uploadEventFiles,
  type EventFile,
} from '../../services/groupware/calendar'
import { getTARNELClient } from '../../services/core/tarnel'
import type { EventForm } from './eventForm'

export function useEventFiles(form: Ref<EventForm>) {
  const folder = ref('')
  const allowUpload = ref(true)
  const files = ref<EventFile[]>([])
  const legacyFiles = ref<{ name: string; size: number }[]>([])
  const picking = ref(false)

  const loginName = () => getTARNELClient().getUserName()

  /** Takes the folder and single files the stored event's description names. */
  async function readStored(description: string | undefined): Promise<void> {
    const marker = readFilesMarker(description)
    if (marker) {
      folder.value = marker.folder
      allowUpload.value = marker.writable
      files.value = await listEventFiles(marker.folder, loginName()).catch(() => [])
    }
    legacyFiles.value = readFileMarkers(description)
  }

  /** Whether saving must make (or reuse) the folder and mark the description. */
  const inUse = () => Boolean(form.value.attendees.length || files.value.length || folder.value)

  async function ensureFolder(): Promise<string> {
    folder.value = await prepareEventFolder({
      title: form.value.title,
      existing: folder.value || undefined,
      attendees: form.value.attendees.map((attendee) => attendee.email),
      writable: allowUpload.value,
      loginName: loginName(),
    })
    return folder.value
  }

  async function upload(event: Event): Promise<void> {
    const input = event.target as HTMLInputElement
    const chosen = Array.from(input.files ?? [])
    input.value = ''
    if (chosen.length === 0) return
    const path = await ensureFolder()
    await uploadEventFiles(path, loginName(), chosen)
    files.value = await listEventFiles(path, loginName()).catch(() => files.value)
  }

  async function copyFromStorage(entries: ListingEntry[]): Promise<void> {
    picking.value = false
    const path = await ensureFolder()
    const target = ownStoragePath(path, loginName()).replace(/\/$/, '')
    for (const entry of entries) await fileCopy(entry.path, target + '/' + entry.name, { overwrite: true }).catch(() => undefined)
    files.value = await listEventFiles(path, loginName()).catch(() => files.value)
  }

  return { folder, allowUpload, files, legacyFiles, picking, readStored, inUse, ensureFolder, upload, copyFromStorage }
}

export type EventFiles = ReturnType<typeof useEventFiles>
