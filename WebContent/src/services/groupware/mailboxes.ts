// Calendars, task lists, notes and address books are mailboxes on the server,
// told apart by their class. This module makes sure the standard mailboxes
// exist after login and holds the generic mailbox operations the views share.
// Names come from the user, the preferences and the server; they only ever
// travel as attribute values, which the protocol client escapes.
import { processMailboxNames } from '../core/engine/mailboxes'
import { PREF_DEFAULTS, prefText } from '../core/prefs'
import { getTARNELClient, type TARNELElement } from '../core/tarnel'

export const MAILBOX_CLASSES = {
  calendar: 'IPF.Appointment',
  tasks: 'IPF.Task',
  notes: 'IPF.StickyNote',
  contacts: 'IPF.Contact',
} as const

export interface TaskFolder {
  path: string
  name: string
  messages: number
}

/** The mailboxes every account has, in the order they are created, each named by its preference. */
const STANDARD_MAILBOXES: { pref: string; mailboxClass?: string }[] = [
  { pref: 'DraftsBox' },
  { pref: 'SentBox' },
  { pref: 'TrashBox' },
  { pref: 'CalendarBox', mailboxClass: MAILBOX_CLASSES.calendar },
  { pref: 'ContactsBox', mailboxClass: MAILBOX_CLASSES.contacts },
  { pref: 'NotesBox', mailboxClass: MAILBOX_CLASSES.notes },
  { pref: 'TasksBox', mailboxClass: MAILBOX_CLASSES.tasks },
]

/** The mailbox a preference names, or its default name when it names none. */
function prefMailbox(pref: string): string {
  return prefText(pref) || PREF_DEFAULTS[pref]!
}

/**
 * Creates each standard mailbox the account lacks at the top level. A failed
 * listing raises; a failed creation skips that mailbox.
 */
export async function ensureDefaultMailboxes(): Promise<void> {
  const client = getTARNELClient()
  const { data } = await client.request('mailboxList', { filter: '%', pureFolder: 'yes' })
  const existing = new Set(processMailboxNames(data))
  for (const { pref, mailboxClass } of STANDARD_MAILBOXES) {
    const mailbox = prefMailbox(pref)
    if (existing.has(mailbox)) continue
    try {
      await client.request('mailboxCreate', { mailbox, mailboxClass })
      // Two preferences may name the same mailbox; it is created once.
      existing.add(mailbox)
    } catch {
      // the others are still worth creating
    }
  }
}

function messageCount(element: TARNELElement): number {
  const value = element.Messages
  const count = typeof value === 'string' ? Number.parseInt(value, 10) : 0
  return Number.isNaN(count) ? 0 : count
}

/** The account's mailboxes of one class; the one the preference names when the server has none. */
async function listClassFolders(mailboxClass: string, pref: string): Promise<TaskFolder[]> {
  const { data } = await getTARNELClient().request('mailboxList', { filter: '*', pureFolder: 'no', mailboxClass })
  const folders = data
    .filter((element) => element._tagName === 'mailbox' && typeof element.mailbox === 'string' && element.mailbox !== '')
    .map((element) => {
      const path = element.mailbox as string
      return { path, name: path.slice(path.lastIndexOf('/') + 1), messages: messageCount(element) }
    })
  if (folders.length) return folders
  const fallback = prefMailbox(pref)
  return [{ path: fallback, name: fallback, messages: 0 }]
}

/** The account's task lists; the one TasksBox names when the server has none. */
export function listTaskFolders(): Promise<TaskFolder[]> {
  return listClassFolders(MAILBOX_CLASSES.tasks, 'TasksBox')
}

/** The account's notebooks; the one NotesBox names when the server has none. */
export function listNoteFolders(): Promise<TaskFolder[]> {
  return listClassFolders(MAILBOX_CLASSES.notes, 'NotesBox')
}

/** Creates a task list; raises with the server's text. */
export async function createTaskFolder(path: string): Promise<void> {
  await getTARNELClient().request('mailboxCreate', { mailbox: path, mailboxClass: MAILBOX_CLASSES.tasks })
}

/** Creates a notebook; raises with the server's text. */
export async function createNoteFolder(path: string): Promise<void> {
  await getTARNELClient().request('mailboxCreate', { mailbox: path, mailboxClass: MAILBOX_CLASSES.notes })
}

/** Sends one mailbox request; true when the server did it. Callers show their own message. */
async function succeeded(name: string, args: Record<string, string | undefined>): Promise<boolean> {
  try {
    await getTARNELClient().request(name, args)
    return true
  } catch {
    return false
  }
}

export function createMailbox(path: string, mailboxClass?: string): Promise<boolean> {
  return succeeded('mailboxCreate', { mailbox: path, mailboxClass: mailboxClass || undefined })
}

export function removeMailbox(path: string, withChildren = false): Promise<boolean> {
  return succeeded('mailboxRemove', { mailbox: path, withChildren: withChildren ? 'yes' : undefined })
}

export function renameMailbox(path: string, newPath: string): Promise<boolean> {
  return succeeded('mailboxRename', { mailbox: path, newMailbox: newPath })
}

/**
 * Removes every message of the mailbox; without a path, of the trash. Only a
 * path left out means the trash: an empty one is sent as it is (and refused),
 * so a caller that lost its mailbox name never empties the trash instead.
 */
export function emptyMailbox(path?: string): Promise<boolean> {
  return succeeded('emptyMailbox', { mailbox: path ?? prefMailbox('TrashBox') })
}
