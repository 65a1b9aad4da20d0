// Groupware mailboxes and the generic mailbox operations against the simulated server.
import { describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { createMailbox, createTaskFolder, emptyMailbox, ensureDefaultMailboxes, listTaskFolders, removeMailbox, renameMailbox } from './mailboxes'

const { sim, signIn, requests } = useSignedInSimulator()

const LIST_TOP_LEVEL = '<mailboxList filter="%" pureFolder="yes"/>'
const classOf = (path: string) => sim.mailbox(USER, path)?.mailboxClass
const messageCount = (path: string) => sim.mailbox(USER, path)?.messages.length

describe('making sure the standard mailboxes exist', () => {
  it('creates every missing one in order, the groupware ones with their class', async () => {
    await signIn()
    await ensureDefaultMailboxes()

    expect(requests()).toEqual([
      LIST_TOP_LEVEL,
      '<mailboxCreate mailbox="Drafts"/>',
      '<mailboxCreate mailbox="Sent Items"/>',
      '<mailboxCreate mailbox="Trash"/>',
      '<mailboxCreate mailbox="Calendar" mailboxClass="IPF.Appointment"/>',
      '<mailboxCreate mailbox="Contacts" mailboxClass="IPF.Contact"/>',
      '<mailboxCreate mailbox="Notes" mailboxClass="IPF.StickyNote"/>',
      '<mailboxCreate mailbox="Tasks" mailboxClass="IPF.Task"/>',
    ])
    expect(['Drafts', 'Calendar', 'Contacts', 'Notes', 'Tasks'].map(classOf)).toEqual([
      '',
      'IPF.Appointment',
      'IPF.Contact',
      'IPF.StickyNote',
      'IPF.Task',
    ])
  })

  it('creates only what the account lacks, under the names its preferences give', async () => {
    await signIn({
      prefs: { NotesBox: 'Notizen', TrashBox: 'Papierkorb "alt" <1>', TasksBox: '' },
      mailboxes: {
        Drafts: [],
        'Sent Items': [],
        Calendar: { mailboxClass: 'IPF.Appointment' },
        // A nested mailbox of the same name is not the top-level one.
        'Archive/Contacts': [],
        Contacts: { mailboxClass: 'IPF.Contact' },
        Notes: { mailboxClass: 'IPF.StickyNote' },
        Tasks: { mailboxClass: 'IPF.Task' },
      },
    })
    await ensureDefaultMailboxes()

    expect(requests()).toEqual([
      LIST_TOP_LEVEL,
      '<mailboxCreate mailbox="Papierkorb &quot;alt&quot; &lt;1&gt;"/>',
      '<mailboxCreate mailbox="Notizen" mailboxClass="IPF.StickyNote"/>',
    ])
    expect(classOf('Notizen')).toBe('IPF.StickyNote')
    expect(classOf('Papierkorb "alt" <1>')).toBe('')
  })

  it('goes on past a refused creation, creates a mailbox two preferences name once, and raises when the listing fails', async () => {
    await signIn({ prefs: { NotesBox: 'Shared', TasksBox: 'Shared' } })
    sim.configure({ requestFaults: [{ request: 'mailboxCreate', attrs: { mailbox: 'Trash' }, errorText: 'Quota exceeded' }] })
    await ensureDefaultMailboxes()

    expect(classOf('Trash')).toBeUndefined()
    expect(classOf('Shared')).toBe('IPF.StickyNote')
    expect(requests().filter((request) => request.includes('"Shared"'))).toHaveLength(1)
    expect(requests()).toHaveLength(7)

    sim.configure({ requestFaults: [{ request: 'mailboxList', errorText: 'Server busy' }] })
    await expect(ensureDefaultMailboxes()).rejects.toThrow('Server busy')
  })
})

describe('task folders', () => {
  it('lists every task mailbox with its last name segment and message count', async () => {
    await signIn({
      mailboxes: {
        Tasks: {
          mailboxClass: 'IPF.Task',
          tasks: [
            { uid: 'a@x', summary: 'A' },
            { uid: 'b@x', summary: 'B' },
          ],
        },
        'Tasks/Home': { mailboxClass: 'IPF.Task' },
        Calendar: { mailboxClass: 'IPF.Appointment', messages: [{}] },
      },
    })

    await expect(listTaskFolders()).resolves.toEqual([
      { path: 'Tasks', name: 'Tasks', messages: 2 },
      { path: 'Tasks/Home', name: 'Home', messages: 0 },
    ])
    expect(requests()).toEqual(['<mailboxList filter="*" pureFolder="no" mailboxClass="IPF.Task"/>'])
  })

  it.each([
    ['the default name', {}, 'Tasks'],
    ['the name TasksBox gives', { TasksBox: 'Aufgaben' }, 'Aufgaben'],
  ])('lists only %s, with no messages, when the account has no task mailbox', async (_, prefs, name) => {
    await signIn({ prefs })
    await expect(listTaskFolders()).resolves.toEqual([{ path: name, name, messages: 0 }])
  })

  it('creates a task mailbox and lets a refusal through', async () => {
    await signIn()
    await createTaskFolder('Tasks/Work')
    expect(classOf('Tasks/Work')).toBe('IPF.Task')
    await expect(createTaskFolder('Tasks/Work')).rejects.toThrow('Mailbox Tasks/Work already exists')
  })
})

describe('generic mailbox operations', () => {
  it('creates, renames, removes and empties mailboxes, answering true', async () => {
    await signIn({ mailboxes: { Work: [{}], 'Work/2025': [{}], Trash: [{}, {}], Old: [{}] } })

    await expect(createMailbox('Notes/Ideas', 'IPF.StickyNote')).resolves.toBe(true)
    await expect(createMailbox('Projects')).resolves.toBe(true)
    await expect(renameMailbox('Work', 'Job')).resolves.toBe(true)
    await expect(removeMailbox('Job', true)).resolves.toBe(true)
    await expect(removeMailbox('Projects')).resolves.toBe(true)
    await expect(emptyMailbox('Old')).resolves.toBe(true)

    expect(requests()).toEqual([
      '<mailboxCreate mailbox="Notes/Ideas" mailboxClass="IPF.StickyNote"/>',
      '<mailboxCreate mailbox="Projects"/>',
      '<mailboxRename mailbox="Work" newMailbox="Job"/>',
      '<mailboxRemove mailbox="Job" withChildren="yes"/>',
      '<mailboxRemove mailbox="Projects"/>',
      '<emptyMailbox mailbox="Old"/>',
    ])
    expect([classOf('Notes/Ideas'), classOf('Job/2025'), messageCount('Old'), messageCount('Trash')]).toEqual(['IPF.StickyNote', undefined, 0, 2])
  })

  it.each([
    ['creating an existing mailbox', () => createMailbox('Work')],
    ['renaming onto an existing mailbox', () => renameMailbox('Work', 'Trash')],
    ['removing a mailbox with children without them', () => removeMailbox('Work')],
    ['emptying a missing mailbox', () => emptyMailbox('Nope')],
  ])('answers false for %s and changes nothing', async (_, operation) => {
    await signIn({ mailboxes: { Work: [{}], 'Work/2025': [{}], Trash: [{}] } })
    await expect(operation()).resolves.toBe(false)
    expect([messageCount('Work'), messageCount('Work/2025'), messageCount('Trash')]).toEqual([1, 1, 1])
  })

  it.each([
    ['the trash TrashBox names', { TrashBox: 'Papierkorb' }, 'Papierkorb'],
    ['"Trash" when TrashBox is empty', { TrashBox: '' }, 'Trash'],
  ])('empties %s when given no mailbox', async (_, prefs, trash) => {
    await signIn({ prefs, mailboxes: { [trash]: [{}, {}] } })
    await expect(emptyMailbox()).resolves.toBe(true)
    expect(messageCount(trash)).toBe(0)
  })

  it('never empties the trash for a mailbox name that is empty', async () => {
    await signIn({ mailboxes: { Trash: [{}] } })
    await expect(emptyMailbox('')).resolves.toBe(false)
    expect(messageCount('Trash')).toBe(1)
  })
})
