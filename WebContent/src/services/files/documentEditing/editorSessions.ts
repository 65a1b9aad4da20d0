// The open editor windows. Each edits a temporary copy of its document; "Save"
// asks the editor to store the copy and, only once the editor confirmed it,
// copies it over the original, so a save that never reached the editor's
// storage can never replace the original with an older copy.
import { markRaw, reactive, ref } from 'vue'
import { parentFolder, withExtension } from '../fileItems'
import { copyItem, fileCopy, removeItem } from '../fileStorage'
import { storagePath } from '../storagePaths'
import { buildEditorUrls, editorOrigin, SAVE_TIMEOUT_MS } from './editorConfig'
import { HOST_READY, readFrameMessage, SAVE_REQUEST } from './frameMessages'

export const TEMP_FOLDER = 'private/$CollaboraTemp'
const FIRST_Z_INDEX = 100000
const SAVE_SETTLE_MS = 500
const SAVED_SHOWN_MS = 2000

export type SessionStatus = 'Loading...' | 'Ready' | 'Editing' | 'Saving...' | 'Saved!' | 'Save failed!' | 'Save As failed!'

export interface WopiData {
  /** The temporary copy the editor works on. */
  filePath: string
  fileName: string
  wopiSrc: string
  collaboraEditorUrl: string
  targetDirectory: string
  originalFileName: string
  /** The original, without a leading "/"; empty for an attachment. */
  originalFilePath: string
  tempFilePath: string
  isAttachment: boolean
  readOnly: boolean
}

export interface EditorSession {
  id: string
  wopiData: WopiData
  isMinimized: boolean
  collaboraReady: boolean
  status: SessionStatus
  /** The editor last said the document has changes it has not saved. */
  modified: boolean
  zIndex: number
  saveAsInProgress: boolean
  saving: boolean
}

interface PendingSave {
  timer: ReturnType<typeof setTimeout>
  settle: (confirmed: boolean) => void
}

export const editorSessions = reactive(new Map<string, EditorSession>())
export const focusedSessionId = ref<string | null>(null)
let zCounter = FIRST_Z_INDEX
// Not reactive: a frame's window is a cross-origin object the page only posts to.
const frames = new Map<string, Window>()
const pendingSaves = new Map<string, PendingSave>()
const statusTimers = new Map<string, ReturnType<typeof setTimeout>>()

export interface FolderChoice {
  folder: string
  filename: string
  fullPath: string
}

/** The folder chooser the editor windows show while a Save As waits for a place. */
export const folderRequest = ref<{ fileName: string; title: string; answer: (choice: FolderChoice | null) => void } | null>(null)

export function chooseFolder(fileName: string, title: string): Promise<FolderChoice | null> {
  folderRequest.value?.answer(null)
  return new Promise((resolve) => {
    folderRequest.value = markRaw({
      fileName,
      title,
      answer: (choice: FolderChoice | null) => {
        folderRequest.value = null
        resolve(choice)
      },
    })
  })
}

function randomSuffix(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(9))
  return Array.from(bytes, (byte) => (byte % 36).toString(36)).join('')
}

export function tempCopyPath(name: string): string {
  return TEMP_FOLDER + '/' + Date.now() + '_' + name
}

export function withoutLeadingSlash(path: string): string {
  return path.replace(/^\/+/, '')
}

export function lastSegment(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1)
}

// ---- window listeners, present while any session is open ----------------------

function sessionOfFrame(source: MessageEventSource | null): string | null {
  for (const [id, frame] of frames) if (frame === source) return id
  return null
}

function onFrameMessage(event: MessageEvent): void {
  // Only the editor's own frame of an open session may drive a session.
  if (event.origin !== editorOrigin()) return
  const id = sessionOfFrame(event.source)
  const session = id ? editorSessions.get(id) : undefined
  if (!id || !session) return
  const message = readFrameMessage(event.data)
  if (!message) return
  if (message.kind === 'loaded') {
    session.collaboraReady = true
    session.status = 'Editing'
  } else if (message.kind === 'saveAnswer') {
    settleLater(id, message.success)
  } else if (message.kind === 'modified') {
    session.modified = message.modified
    if (!message.modified) settleLater(id, true)
  }
}

function onKey(event: KeyboardEvent): void {
  const id = focusedSessionId.value
  const session = id ? editorSessions.get(id) : undefined
  // While the folder chooser is open its own keys (Escape cancels it) are the ones meant.
  if (!id || !session || session.isMinimized || folderRequest.value) return
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 's') {
    event.preventDefault()
    if (!session.wopiData.readOnly) void saveSession(id)
  } else if (event.key === 'Escape') {
    void closeSession(id)
  }
}

function listen(on: boolean): void {
  if (on) {
    window.addEventListener('message', onFrameMessage)
    window.addEventListener('keydown', onKey, true)
  } else {
    window.removeEventListener('message', onFrameMessage)
    window.removeEventListener('keydown', onKey, true)
  }
}

// ---- opening, focus, minimising -----------------------------------------------

export function openSessionWindow(wopiData: WopiData): string {
  const id = 'cs-' + Date.now() + '-' + randomSuffix()
  zCounter += 1
  editorSessions.set(id, {
    id,
    wopiData,
    isMinimized: false,
    collaboraReady: false,
    status: 'Loading...',
    modified: false,
    zIndex: zCounter,
    saveAsInProgress: false,
    saving: false,
  })
  focusedSessionId.value = id
  if (editorSessions.size === 1) listen(true)
  return id
}

/** The frame of a session loaded its page: the editor may now talk to us. */
export function frameLoaded(id: string, frame: Window | null): void {
  const session = editorSessions.get(id)
  if (!session || !frame) return
  frames.set(id, frame)
  frame.postMessage(HOST_READY, editorOrigin())
  session.status = 'Ready'
}

export function focusSession(id: string): void {
  const session = editorSessions.get(id)
  if (!session) return
  zCounter += 1
  session.zIndex = zCounter
  focusedSessionId.value = id
}

export function minimizeSession(id: string): void {
  const session = editorSessions.get(id)
  if (session) session.isMinimized = true
}

export function restoreSession(id: string): void {
  const session = editorSessions.get(id)
  if (!session) return
  session.isMinimized = false
  focusSession(id)
}

// ---- saving --------------------------------------------------------------------

function settleLater(id: string, confirmed: boolean): void {
  const pending = pendingSaves.get(id)
  if (!pending) return
  clearTimeout(pending.timer)
  pendingSaves.delete(id)
  setTimeout(() => pending.settle(confirmed), SAVE_SETTLE_MS)
}

/** Asks the editor to store its document; true only when it said it did. */
function askEditorToSave(id: string): Promise<boolean> {
  const frame = frames.get(id)
  // An editor that never loaded has stored nothing.
  if (!frame) return Promise.resolve(false)
  pendingSaves.get(id)?.settle(false)
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      pendingSaves.delete(id)
      resolve(false)
    }, SAVE_TIMEOUT_MS)
    pendingSaves.set(id, { timer, settle: resolve })
    frame.postMessage(SAVE_REQUEST, editorOrigin())
  })
}

function showStatus(session: EditorSession, status: SessionStatus): void {
  clearTimeout(statusTimers.get(session.id))
  statusTimers.delete(session.id)
  session.status = status
  if (status !== 'Saved!') return
  statusTimers.set(
    session.id,
    setTimeout(() => {
      statusTimers.delete(session.id)
      if (session.status === 'Saved!') session.status = 'Editing'
    }, SAVED_SHOWN_MS),
  )
}

export async function saveSession(id: string): Promise<void> {
  const session = editorSessions.get(id)
  if (!session || session.saving || session.saveAsInProgress) return
  const { originalFilePath, tempFilePath } = session.wopiData
  if (!originalFilePath) {
    showStatus(session, 'Save failed!')
    return
  }
  session.saving = true
  showStatus(session, 'Saving...')
  try {
    if (!(await askEditorToSave(id))) {
      showStatus(session, 'Save failed!')
      return
    }
    // The original exists: only an overwriting copy can replace it.
    await fileCopy(storagePath(tempFilePath), storagePath(originalFilePath), { overwrite: true })
    session.modified = false
    showStatus(session, 'Saved!')
  } catch {
    showStatus(session, 'Save failed!')
  } finally {
    session.saving = false
  }
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.')
  return dot > 0 ? name.slice(dot) : ''
}

/** The chosen path with the document's extension, unless it ends with it already (in any case). */
export function saveAsTarget(fullPath: string, baseName: string): string {
  return withoutLeadingSlash(withExtension(fullPath, extensionOf(baseName)))
}

export async function saveSessionAs(id: string): Promise<void> {
  const session = editorSessions.get(id)
  if (!session || session.saving || session.saveAsInProgress) return
  const data = session.wopiData
  const choice = await chooseFolder(data.originalFileName || data.fileName, 'Save Document As')
  if (!choice || !editorSessions.has(id)) return
  const target = saveAsTarget(choice.fullPath, data.originalFileName || data.fileName)
  session.saveAsInProgress = true
  showStatus(session, 'Saving...')
  try {
    if (!data.readOnly && !(await askEditorToSave(id))) {
      showStatus(session, 'Save As failed!')
      return
    }
    await copyItem(data.tempFilePath, target)
    const name = lastSegment(target)
    const newTemp = tempCopyPath(name)
    await copyItem(target, newTemp)
    const oldTemp = data.tempFilePath
    void removeItem(oldTemp).catch(() => undefined)
    const urls = buildEditorUrls(newTemp, false)
    frames.delete(id)
    session.wopiData = {
      filePath: newTemp,
      tempFilePath: newTemp,
      fileName: name,
      originalFileName: name,
      originalFilePath: target,
      targetDirectory: parentFolder('/' + target),
      wopiSrc: urls.wopiSrc,
      collaboraEditorUrl: urls.editorUrl,
      isAttachment: false,
      readOnly: false,
    }
    session.collaboraReady = false
    session.modified = false
    showStatus(session, 'Saved!')
  } catch {
    showStatus(session, 'Save As failed!')
  } finally {
    session.saveAsInProgress = false
  }
}

// ---- closing -------------------------------------------------------------------

function unsavedQuestion(names: string[]): string {
  return 'Unsaved changes in ' + names.join(', ') + ' will be lost. Close anyway?'
}

/** Drops a session and its temporary copy; settles when the copy is removed (or could not be). */
function forget(id: string): Promise<void> {
  const session = editorSessions.get(id)
  if (!session) return Promise.resolve()
  const pending = pendingSaves.get(id)
  if (pending) {
    clearTimeout(pending.timer)
    pendingSaves.delete(id)
    pending.settle(false)
  }
  clearTimeout(statusTimers.get(id))
  statusTimers.delete(id)
  frames.delete(id)
  editorSessions.delete(id)
  const removal = removeItem(session.wopiData.tempFilePath).catch(() => undefined)
  if (focusedSessionId.value === id) {
    // The most recently opened of the rest, the map's last.
    focusedSessionId.value = [...editorSessions.keys()].pop() ?? null
  }
  if (editorSessions.size === 0) listen(false)
  return removal
}

/** Closes a session; one with unsaved changes only when the user agrees. Closing never saves. */
export async function closeSession(id: string, { ask = true } = {}): Promise<boolean> {
  const session = editorSessions.get(id)
  if (!session) return true
  if (ask && session.modified && !window.confirm(unsavedQuestion([session.wopiData.fileName]))) return false
  void forget(id)
  return true
}

/**
 * Before signing out: asks once when any document has unsaved changes; true when every
 * session may go (the caller then closes them with `closeAllSessions`).
 */
export function confirmDiscardAll(): boolean {
  const unsaved = [...editorSessions.values()].filter((session) => session.modified).map((session) => session.wopiData.fileName)
  return unsaved.length === 0 || window.confirm(unsavedQuestion(unsaved))
}

export async function closeAllSessions(): Promise<void> {
  await Promise.all([...editorSessions.keys()].map(forget))
}
