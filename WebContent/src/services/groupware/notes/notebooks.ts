// Notebooks are mailboxes of class IPF.StickyNote; each is opened under a
// folder handle of its own, kept until the notebook changes on the server.
// Notes are listed newest first, read through the server's rendering, and
// saved by storing a new message that replaces the old one.
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'
import { MAILBOX_CLASSES } from '../mailboxes'
import { noteMessageXml } from './noteMessage'

/** How many of a notebook's newest notes the list shows. */
export const NOTE_LIST_LIMIT = 1000
const NOTE_FIELDS = ['Subject', 'Content-Type', 'INTERNALDATE', 'SIZE']

export interface NoteItem {
  uid: string
  title: string
  preview: string
  body: string
  htmlBody: string
  date: Date | null
  size: number
  mailbox: string
}

const handles = new Map<string, string>()

/** The notebook's open folder handle; opened (once more after a refusal) when there is none. */
export async function openNotesFolder(mailbox: string): Promise<string> {
  const cached = handles.get(mailbox)
  if (cached) return cached
  const client = getTARNELClient()
  const folder = client.createFolderHandle(mailbox)
  const open = () =>
    client.request('folderOpen', {
      mailbox,
      folder,
      mailboxClass: MAILBOX_CLASSES.notes,
      sortField: 'INTERNALDATE',
      sortOrder: 'desc',
      requestBody: client.formRequestBody({ xmlList: NOTE_FIELDS.map((name) => ({ node: 'field', body: { text: name } })) }),
    })
  try {
    await open()
  } catch {
    await client.request('folderClose', { folder }).catch(() => undefined)
    await open()
  }
  handles.set(mailbox, folder)
  return folder
}

/** Closes the notebook's handle on the server (failure ignored) and forgets it. */
export async function closeNotesFolder(mailbox: string): Promise<void> {
  const folder = handles.get(mailbox)
  if (!folder) return
  handles.delete(mailbox)
  await getTARNELClient()
    .request('folderClose', { folder })
    .catch(() => undefined)
}

export function forgetNotesFolders(): void {
  handles.clear()
}

const childText = (element: TARNELElement, tag: string) => element._children?.find((child) => child._tagName === tag)

/** The local time of an INTERNALDATE field; a trailing "Z" is not read as UTC. */
export function noteDate(field: TARNELElement | undefined): Date | null {
  const raw = typeof field?.localTime === 'string' ? field.localTime : (field?._text ?? '')
  const text = raw.trim().replace(/Z$/, '')
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})$/.exec(text)
  if (!match) return null
  const [year, month, day, hour, minute, second] = match.slice(1).map(Number) as [number, number, number, number, number, number]
  return new Date(year, month - 1, day, hour, minute, second)
}

function noteFromReport(element: TARNELElement, mailbox: string): NoteItem {
  const size = Number.parseInt(childText(element, 'SIZE')?._text ?? '', 10)
  return {
    uid: element.UID as string,
    title: childText(element, 'Subject')?._text?.trim() || 'Untitled',
    preview: '',
    body: '',
    htmlBody: '',
    date: noteDate(childText(element, 'INTERNALDATE')),
    size: Number.isNaN(size) ? 0 : size,
    mailbox,
  }
}

/** The newest notes of a notebook. */
export async function listNotes(mailbox: string): Promise<NoteItem[]> {
  const client = getTARNELClient()
  const folder = await openNotesFolder(mailbox)
  const { data } = await client.request('folderBrowse', {
    folder,
    requestBody: client.formRequestBody({ xml: { node: 'index', atts: { from: '0', till: String(NOTE_LIST_LIMIT - 1) } } }),
  })
  return data
    .filter((element) => element._tagName === 'folderReport' && typeof element.UID === 'string' && element.UID !== '')
    .map((element) => noteFromReport(element, mailbox))
}

/**
 * Stores a note (replacing `replacesUID` when given) and answers the stored
 * message's UID, or null when the server named none.
 */
export async function appendNote(mailbox: string, title: string, body: string, replacesUID?: string): Promise<string | null> {
  const folder = await openNotesFolder(mailbox)
  const { data } = await getTARNELClient().request('messageAppend', {
    folder,
    flags: 'Seen',
    report: 'uid',
    replacesUID,
    body: noteMessageXml(title, body),
  })
  for (const element of data) {
    if ((element._tagName === 'messageAdded' || element._tagName === 'messageAppend') && typeof element.UID === 'string' && element.UID)
      return element.UID
  }
  return null
}

export async function removeNoteMessage(mailbox: string, uid: string): Promise<void> {
  const client = getTARNELClient()
  const folder = await openNotesFolder(mailbox)
  await client.request('messageRemove', { folder, body: '<UID>' + client.escapeXml(uid) + '</UID>' })
}

/** The folder handle a notebook is open under, when it is. */
export function notesFolderHandle(mailbox: string): string | undefined {
  return handles.get(mailbox)
}
