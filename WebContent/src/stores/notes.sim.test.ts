// The store "notes" against the simulated server: listing, reading through
// the server's rendering, saving that replaces the message, and a refused
// save that keeps editing on.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import type { TARNELClient } from '../services/core/tarnel'
import { deliver, USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { until } from '../testing/simulator'
import { useNotesStore } from './notes'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()

beforeEach(() => setActivePinia(createPinia()))

const note = (subject: string, date: string, body = 'text') => ({
  from: USER,
  subject,
  date,
  mime: `<MIME type="text" subtype="plain" charset="utf-8">${body}</MIME>`,
})

async function signedIn(messages: Record<string, unknown>[]): Promise<ReturnType<typeof useNotesStore>> {
  await signIn({ mailboxes: { Notes: { mailboxClass: 'IPF.StickyNote', messages } } })
  const store = useNotesStore()
  await store.loadFolders()
  return store
}

describe('the notes of a notebook', () => {
  it('lists them newest first, untitled ones as "Untitled", with local dates', async () => {
    const store = await signedIn([note('Older', '20260301T080000'), note('', '20260302T093000Z')])
    expect(store.notes.map((entry) => entry.title)).toEqual(['Untitled', 'Older'])
    // The trailing "Z" is not read as UTC.
    expect(store.notes[0]!.date).toEqual(new Date(2026, 2, 2, 9, 30, 0))
    expect(requests()[1]).toBe(
      '<folderOpen mailbox="Notes" folder="Notes-MM-1" mailboxClass="IPF.StickyNote" sortField="INTERNALDATE" sortOrder="desc"><field>Subject</field><field>Content-Type</field><field>INTERNALDATE</field><field>SIZE</field></folderOpen>',
    )
  })

  it('reads a body through the rendering, and a save replaces the message under a new UID', async () => {
    const store = await signedIn([note('Plan', '20260301T080000', 'first &amp; second')])
    await store.selectNote(store.notes[0]!)
    expect([store.selectedNote?.body, store.selectedNote?.preview]).toEqual(['first & second', 'first & second'])
    const before = store.selectedNote!.uid
    store.startEditing()
    // A control character XML cannot carry does not make the server refuse the save.
    await store.updateNote(before, 'Plan <b>', 'line & "one"\u0001')
    expect(store.editing).toBe(false)
    const messages = sim.mailbox(USER, 'Notes')!.messages
    expect(messages.map((message) => message.subject)).toEqual(['Plan <b>'])
    expect(String(messages[0]!.uid)).toBe(store.selectedNote?.uid)
    expect(store.selectedNote?.uid).not.toBe(before)
    expect(store.notes.map((entry) => entry.title)).toEqual(['Plan <b>'])
  })

  it('keeps editing on and the note as it was when the server refuses the save', async () => {
    const store = await signedIn([note('Plan', '20260301T080000')])
    await store.selectNote(store.notes[0]!)
    store.startEditing()
    sim.configure({ requestFaults: [{ request: 'messageAppend', errorText: 'Mailbox quota exceeded' }] })
    await expect(store.updateNote(store.selectedNote!.uid, 'Plan', 'new text')).rejects.toThrow('Mailbox quota exceeded')
    expect([store.editing, store.selectedNote?.body, sim.mailbox(USER, 'Notes')!.messages.length]).toEqual([true, 'text', 1])
  })

  it('creates a notebook, and says why when the server refuses one', async () => {
    const store = await signedIn([])
    await store.createFolder(' Ideas ')
    expect(store.folders.map((folder) => folder.path)).toEqual(['Notes', 'Ideas'])
    sim.configure({ requestFaults: [{ request: 'mailboxCreate', errorText: 'Mailbox Plans already exists' }] })
    await expect(store.createFolder('Plans')).rejects.toThrow('Mailbox Plans already exists')
    expect(store.folders.map((folder) => folder.path)).toEqual(['Notes', 'Ideas'])
  })

  it('offers the notebook the preference names when the account has none', async () => {
    await signIn({ prefs: { NotesBox: 'Notizen' } })
    const store = useNotesStore()
    await store.loadFolders()
    expect(store.folders).toEqual([{ path: 'Notizen', name: 'Notizen', messages: 0 }])
  })
})

describe('the notes after a silent login', () => {
  it("hears the new session's notebook changes and saves under a handle of the new session", async () => {
    const first = (await signIn({
      mailboxes: { Notes: { mailboxClass: 'IPF.StickyNote', messages: [note('Plan', '20260301T080000')] } },
    })) as TARNELClient
    const store = useNotesStore()
    await store.loadFolders()
    await store.selectNote(store.notes[0]!)
    store.startEditing()
    const second = await signInAgain()
    await store.rebind()
    // What the user is editing stays; the list is not read again under it.
    expect([store.editing, store.selectedNote?.title, store.notes.length]).toEqual([true, 'Plan', 1])
    await store.updateNote(store.selectedNote!.uid, 'Plan', 'saved after the login')
    expect(requests().filter((request) => request.startsWith('<folderOpen')).length).toBe(1)
    expect(sim.mailbox(USER, 'Notes')!.messages.map((message) => message.subject)).toEqual(['Plan'])

    sim.addMessages(USER, 'Notes', [note('From the phone', '20260302T080000')])
    deliver(first, '<mailboxModified mailbox="Notes"/>')
    deliver(second, '<mailboxModified mailbox="Notes"/>')
    await until(() => store.notes.length === 2)
    expect(store.notes.map((entry) => entry.title).sort()).toEqual(['From the phone', 'Plan'])
  })
})
