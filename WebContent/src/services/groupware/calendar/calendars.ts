// The user's calendars: the own calendar mailboxes, subscribed calendars of
// other users grouped by owner, the preference that keeps colours and the
// selection, and creating, renaming and removing a calendar.
import { xmlEscape } from '../../core/tarnel'
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'
import { closeCalendar } from '../calendarSessions'

export const CALENDAR_CLASS = 'IPF.Appointment'
export const SHARED_ROOT = '$shared$'
export const DEFAULT_CALENDAR = 'Calendar'

export interface CalendarFolder {
  path: string
  name: string
  messages: number
  unseen: number
  owner?: string
  isOwnerNode?: boolean
  isSharedRoot?: boolean
  children?: CalendarFolder[]
}

export interface CalendarPrefs {
  colors: Map<string, number>
  selected: string[]
}

const lastSegment = (path: string) => path.slice(path.lastIndexOf('/') + 1)
const number = (value: unknown) => (typeof value === 'string' && /^\d+$/.test(value) ? parseInt(value, 10) : 0)

function calendarFolder(element: TARNELElement): CalendarFolder | null {
  const path = typeof element.mailbox === 'string' ? element.mailbox : ''
  if (!path) return null
  const folder: CalendarFolder = { path, name: lastSegment(path), messages: number(element.Messages), unseen: number(element.Unseen) }
  if (typeof element.ownerName === 'string') folder.owner = element.ownerName
  return folder
}

function mailboxElements(data: TARNELElement[]): TARNELElement[] {
  return data.filter((element) => element._tagName === 'mailbox')
}

function ownerOf(path: string): string {
  const slash = path.indexOf('/')
  return slash > 1 ? path.slice(1, slash) : 'unknown'
}

/** The own calendars, then (when there are any) the subscribed ones under the shared root. */
export async function listCalendars(): Promise<CalendarFolder[]> {
  const client = getTARNELClient()
  const { data } = await client.request('mailboxList', { filter: '*', pureFolder: 'no', mailboxClass: CALENDAR_CLASS })
  const own = mailboxElements(data)
    .map(calendarFolder)
    .filter((folder): folder is CalendarFolder => folder !== null)
  const known = new Set(own.map((folder) => folder.path))
  const byOwner = new Map<string, CalendarFolder[]>()
  let subscriptions: TARNELElement[] = []
  try {
    subscriptions = (await client.request('mailboxSubList')).data
  } catch {
    subscriptions = []
  }
  for (const element of subscriptions) {
    const path = typeof element.mailbox === 'string' ? element.mailbox : (element._text ?? '')
    if (!path.startsWith('~') || known.has(path)) continue
    try {
      const listed = await client.request('mailboxList', { filter: path, pureFolder: 'no' })
      for (const mailbox of mailboxElements(listed.data)) {
        const folder = calendarFolder(mailbox)
        if (!folder || mailbox.Class !== CALENDAR_CLASS || known.has(folder.path)) continue
        known.add(folder.path)
        const owner = ownerOf(folder.path)
        byOwner.set(owner, [...(byOwner.get(owner) ?? []), { ...folder, owner }])
      }
    } catch {
      // a subscription the server no longer answers is left out
    }
  }
  if (byOwner.size === 0) return own
  const owners: CalendarFolder[] = [...byOwner].map(([owner, children]) => ({
    path: '$shared:' + owner + '$',
    name: owner.split('@')[0] ?? owner,
    messages: 0,
    unseen: children.reduce((sum, child) => sum + child.unseen, 0),
    isOwnerNode: true,
    children,
  }))
  const root: CalendarFolder = {
    path: SHARED_ROOT,
    name: 'Shared Folders',
    messages: 0,
    unseen: owners.reduce((sum, owner) => sum + owner.unseen, 0),
    isSharedRoot: true,
    children: owners,
  }
  return [...own, root]
}

/** Every calendar that holds events (the grouping entries left out). */
export function calendarLeaves(folders: CalendarFolder[]): CalendarFolder[] {
  return folders.flatMap((folder) => (folder.children ? calendarLeaves(folder.children) : [folder]))
}

function findChild(element: TARNELElement | undefined, name: string): TARNELElement | undefined {
  return element?._children?.find((child) => child._tagName === name)
}

/** Colours and selection from the CalendarMailboxes preference; empty when it is missing. */
export async function loadCalendarPrefs(): Promise<CalendarPrefs> {
  const prefs: CalendarPrefs = { colors: new Map(), selected: [] }
  const { data } = await getTARNELClient().request('prefsRead', { name: 'CalendarMailboxes' })
  const holder = findChild(data[0], 'CalendarMailboxes')
  for (const calendar of holder?._children ?? []) {
    if (calendar._tagName !== 'calendar' || typeof calendar.name !== 'string' || !calendar.name) continue
    const color = parseInt(typeof calendar.color === 'string' ? calendar.color : '', 10)
    prefs.colors.set(calendar.name, Number.isNaN(color) ? 0 : color)
    if (calendar.selected === '1' || calendar.selected === 'true') prefs.selected.push(calendar.name)
  }
  return prefs
}

export function calendarPrefsXml(entries: { path: string; color: number; selected: boolean }[]): string {
  return (
    '<CalendarMailboxes>' +
    entries.map((entry) => `<calendar name="${xmlEscape(entry.path)}" color="${entry.color}" selected="${entry.selected ? '1' : '0'}"/>`).join('') +
    '</CalendarMailboxes>'
  )
}

export async function saveCalendarPrefs(entries: { path: string; color: number; selected: boolean }[]): Promise<void> {
  await getTARNELClient().request('prefsStore', { body: calendarPrefsXml(entries) })
}

export async function createCalendarMailbox(path: string): Promise<void> {
  await getTARNELClient().request('mailboxCreate', { mailbox: path, mailboxClass: CALENDAR_CLASS })
}

// Renaming and removing use the attribute names of the server's generic
// mailbox requests, which it accepts for every class of mailbox.
export async function removeCalendarMailbox(path: string, withChildren = false): Promise<void> {
  await closeCalendar(path).catch(() => undefined)
  await getTARNELClient().request('mailboxRemove', { mailbox: path, withChildren: withChildren ? 'yes' : undefined })
}

export async function renameCalendarMailbox(path: string, newPath: string): Promise<void> {
  await closeCalendar(path).catch(() => undefined)
  await getTARNELClient().request('mailboxRename', { mailbox: path, newMailbox: newPath })
}
