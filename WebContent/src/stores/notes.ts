// The store "notes": the notebooks, the newest notes of the selected one with
// the search, the selected note and whether it is being edited. A save the
// server refuses raises with its text and leaves editing on, so nothing typed
// is lost; the view keeps the text until a save succeeds.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { createNoteFolder, listNoteFolders, removeMailbox, renameMailbox, type TaskFolder } from '../services/groupware'
import {
  appendNote,
  closeNotesFolder,
  forgetNotesFolders,
  listNotes,
  openNotesFolder,
  PREVIEW_LENGTH,
  readNoteBody,
  removeNoteMessage,
  type NoteItem,
} from '../services/groupware/notes'
import { onMailboxChange } from '../services/groupware/mailboxChanges'
import { registerReset } from '../services/core/resetRegistry'
import { createClientBinding } from '../services/core/tarnel/clientBinding'

export type Notebook = TaskFolder

export const NEW_NOTE_TITLE = 'New Note'

export const useNotesStore = defineStore('notes', () => {
  const notes = ref<NoteItem[]>([])
  const folders = ref<Notebook[]>([])
  const selectedFolder = ref<string | null>(null)
  const selectedNote = ref<NoteItem | null>(null)
  const searchQuery = ref('')
  const loading = ref(false)
  const editing = ref(false)

  // A load that a later selection overtook must not show its notebook's notes.
  let loadGeneration = 0

  const filteredNotes = computed(() => {
    const text = searchQuery.value.trim().toLowerCase()
    if (!text) return notes.value
    return notes.value.filter((note) => note.title.toLowerCase().includes(text) || note.preview.toLowerCase().includes(text))
  })

  async function notebookChanged(mailbox: string): Promise<void> {
    if (!folders.value.some((folder) => folder.path === mailbox)) return
    await reloadFolders()
    if (mailbox === selectedFolder.value && !editing.value) {
      await closeNotesFolder(mailbox)
      await loadNotes()
    }
  }

  const binding = createClientBinding((client) => onMailboxChange(client, (mailbox) => void notebookChanged(mailbox)))

  /**
   * A silent login after a lost session: hears the new session instead of the old one. The
   * notebooks' folder handles belonged to the old session; the notes shown (and a note being
   * edited) are kept, and the list is read again unless the user is editing.
   */
  async function rebind(): Promise<void> {
    if (!binding.rebind()) return
    forgetNotesFolders()
    await reloadFolders()
    if (!editing.value) await loadNotes()
  }

  async function loadFolders(): Promise<void> {
    try {
      folders.value = await listNoteFolders()
      if (selectedFolder.value === null && folders.value.length) await selectFolder(folders.value[0]!.path)
    } catch {
      // the notebooks stay as they were
    }
    binding.bind()
  }

  async function loadNotes(folder?: string): Promise<void> {
    const notebook = folder ?? selectedFolder.value
    if (!notebook) return
    const generation = ++loadGeneration
    loading.value = true
    try {
      const loaded = await listNotes(notebook)
      if (generation !== loadGeneration) return
      // Bodies already read are kept: the listing carries none.
      const known = new Map(notes.value.map((note) => [note.uid, note]))
      notes.value = loaded.map((note) => {
        const before = known.get(note.uid)
        return before?.body ? { ...note, body: before.body, preview: before.preview, htmlBody: before.htmlBody } : note
      })
    } catch {
      // the list keeps what it showed
    } finally {
      if (generation === loadGeneration) loading.value = false
    }
  }

  async function selectFolder(path: string): Promise<void> {
    selectedFolder.value = path
    selectedNote.value = null
    editing.value = false
    notes.value = []
    await loadNotes(path)
  }

  function replaceListed(uid: string, note: NoteItem): void {
    notes.value = notes.value.map((entry) => (entry.uid === uid ? note : entry))
    if (selectedNote.value?.uid === uid) selectedNote.value = note
  }

  async function selectNote(note: NoteItem | null): Promise<void> {
    editing.value = false
    if (!note) {
      selectedNote.value = null
      return
    }
    let shown = note
    if (!note.body) {
      try {
        const folder = await openNotesFolder(note.mailbox)
        const read = await readNoteBody(folder, note.uid)
        if (read) {
          shown = { ...note, title: read.title || note.title, body: read.body, htmlBody: read.htmlBody, preview: read.body.slice(0, PREVIEW_LENGTH) }
          replaceListed(note.uid, shown)
        }
      } catch {
        // the note is shown without its body
      }
    }
    selectedNote.value = shown
    editing.value = false
  }

  function startEditing(): void {
    if (selectedNote.value) editing.value = true
  }

  function stopEditing(): void {
    editing.value = false
  }

  /** Stores an empty note titled "New Note" and opens it for editing; raises with the server's text. */
  async function createNote(): Promise<void> {
    const notebook = selectedFolder.value
    if (!notebook) return
    const uid = await appendNote(notebook, NEW_NOTE_TITLE, '')
    if (!uid) return
    const note: NoteItem = { uid, title: NEW_NOTE_TITLE, preview: '', body: '', htmlBody: '', date: new Date(), size: 0, mailbox: notebook }
    notes.value = [note, ...notes.value]
    selectedNote.value = note
    editing.value = true
    void reloadFolders()
  }

  /** Replaces the note's message; raises with the server's text and leaves editing on. */
  async function updateNote(uid: string, title: string, body: string): Promise<void> {
    const known = notes.value.find((note) => note.uid === uid) ?? selectedNote.value
    const notebook = known?.mailbox || selectedFolder.value
    if (!notebook) return
    const newUid = await appendNote(notebook, title, body, uid)
    if (!newUid) return
    replaceListed(uid, {
      uid: newUid,
      title,
      body,
      preview: body.slice(0, PREVIEW_LENGTH),
      htmlBody: '',
      date: new Date(),
      size: body.length,
      mailbox: notebook,
    })
    editing.value = false
  }

  /** Removes a note; raises with the server's text and keeps it listed. */
  async function removeNote(uid: string): Promise<void> {
    const known = notes.value.find((note) => note.uid === uid)
    const notebook = known?.mailbox || selectedFolder.value
    if (!notebook) return
    await removeNoteMessage(notebook, uid)
    notes.value = notes.value.filter((note) => note.uid !== uid)
    if (selectedNote.value?.uid === uid) {
      selectedNote.value = null
      editing.value = false
    }
    void reloadFolders()
  }

  /** The notebooks and their note counts again; a failed listing keeps the ones shown. */
  async function reloadFolders(): Promise<void> {
    folders.value = await listNoteFolders().catch(() => folders.value)
  }

  // ---- notebooks ------------------------------------------------------------------

  /** Creates a notebook; raises with the server's text. */
  async function createFolder(name: string): Promise<void> {
    await createNoteFolder(name.trim())
    await reloadFolders()
  }

  async function renameFolder(path: string, newPath: string): Promise<boolean> {
    const done = await renameMailbox(path, newPath)
    if (done) await closeNotesFolder(path)
    await reloadFolders()
    if (done && selectedFolder.value === path) await selectFolder(newPath)
    return done
  }

  async function deleteFolder(path: string): Promise<boolean> {
    const done = await removeMailbox(path)
    if (done) {
      await closeNotesFolder(path)
      if (selectedFolder.value === path) {
        selectedFolder.value = null
        selectedNote.value = null
        editing.value = false
        notes.value = []
      }
    }
    await reloadFolders()
    return done
  }

  function setSearch(text: string): void {
    searchQuery.value = text
  }

  function $reset(): void {
    binding.release()
    loadGeneration += 1
    forgetNotesFolders()
    notes.value = []
    folders.value = []
    selectedFolder.value = null
    selectedNote.value = null
    searchQuery.value = ''
    loading.value = false
    editing.value = false
  }

  registerReset('notesStore', $reset)

  return {
    notes,
    folders,
    selectedFolder,
    selectedNote,
    searchQuery,
    loading,
    editing,
    filteredNotes,
    loadFolders,
    loadNotes,
    rebind,
    selectFolder,
    selectNote,
    startEditing,
    stopEditing,
    createNote,
    updateNote,
    removeNote,
    createFolder,
    renameFolder,
    deleteFolder,
    setSearch,
    $reset,
  }
})
