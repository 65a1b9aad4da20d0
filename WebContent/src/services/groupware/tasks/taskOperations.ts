// Tasks over the protocol: the search of a task list, reading one stored task,
// publishing a new or changed task, answering as a participant, and removing.
// An existing task is changed in its stored iCalendar tree, so that what the
// record does not carry (alarms, other properties, the server's own marks)
// survives a save.
import { applyTaskChanges, buildVTodoXml, parseTasks, parseVtodo, type TaskItem } from '../../core/engine/calendar'
import { findNode, serializeXmlNode } from '../../core/engine/protocol'
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'
import { withTaskSession } from '../calendarSessions'
import { formatEventDate } from '../calendar/dates'

const READ_SIZE_LIMIT = '100000'
const XCAL_NAMESPACE = 'urn:ietf:params:xml:ns:xcal'
/** The search window around now: tasks due from three days ago to sixty days ahead (completed ones too). */
export const SEARCH_BEFORE_MS = 259_200_000
export const SEARCH_AFTER_MS = 60 * 86_400_000

function taskElements(data: TARNELElement[]): TARNELElement[] {
  const seen = new Set<string>()
  const found: TARNELElement[] = []
  for (const holder of data) {
    if (holder._tagName !== 'tasks') continue
    for (const element of holder._children ?? []) {
      const uid = element.UID
      if (element._tagName !== 'task' || typeof uid !== 'string' || !uid || seen.has(uid)) continue
      seen.add(uid)
      found.push(element)
    }
  }
  return found
}

/** The tasks of a list due within the search window around `now`. */
export function loadTaskList(mailbox: string, now = new Date()): Promise<TaskItem[]> {
  const timeFrom = formatEventDate(new Date(now.getTime() - SEARCH_BEFORE_MS))
  const timeTill = formatEventDate(new Date(now.getTime() + SEARCH_AFTER_MS))
  return withTaskSession(mailbox, async (calendar) => {
    const { data } = await getTARNELClient().request('findTasks', { calendar, completed: 'yes', timeFrom, timeTill })
    return parseTasks(taskElements(data), mailbox)
  })
}

function readStored(calendar: string, itemUID: string): Promise<TARNELElement[]> {
  return getTARNELClient()
    .request('calendarRead', { calendar, UID: itemUID, totalSizeLimit: READ_SIZE_LIMIT })
    .then((answer) => answer.data)
}

function iCalendarIn(data: TARNELElement[]): TARNELElement | null {
  for (const element of data) {
    const node = findNode<TARNELElement>(element, 'iCalendar')
    if (node) return node.xmlns ? node : { ...node, xmlns: XCAL_NAMESPACE }
  }
  return null
}

/** The stored task's iCalendar tree; null when the server holds none for that item. */
export function readTaskICalendar(mailbox: string, itemUID: string): Promise<{ iCalNode: TARNELElement } | null> {
  return withTaskSession(mailbox, async (calendar) => {
    const node = iCalendarIn(await readStored(calendar, itemUID))
    return node ? { iCalNode: node } : null
  })
}

/** The whole stored task (description, participants, organizer); null when unreadable. */
export function readTaskDetails(mailbox: string, itemUID: string): Promise<TaskItem | null> {
  return withTaskSession(mailbox, async (calendar) => {
    for (const element of await readStored(calendar, itemUID)) {
      const vtodo = findNode<TARNELElement>(element, 'vtodo')
      if (vtodo) return parseVtodo(vtodo, mailbox, itemUID)
    }
    return null
  })
}

/** The fields a save writes into a stored task. */
function changesOf(task: TaskItem): Partial<TaskItem> {
  const { summary, description, priority, percentComplete, status, due, dtStart, organizer, attendees } = task
  return { summary, description, priority, percentComplete, status, due, dtStart, attendees, ...(organizer ? { organizer } : {}) }
}

/** The task as the server should store it: the stored tree patched, or a new document. */
async function taskXml(mailbox: string, task: TaskItem): Promise<string> {
  const stored = task.itemUID ? await readTaskICalendar(mailbox, task.itemUID) : null
  const xml = stored ? serializeXmlNode(applyTaskChanges(stored.iCalNode, changesOf(task))) : buildVTodoXml(task)
  if (!xml) throw new Error('The task could not be written')
  return xml
}

/** Stores a new or changed task and answers its item UID; participants get requests unless told otherwise. */
export async function publishTask(mailbox: string, task: TaskItem, sendRequests = true): Promise<string> {
  const body = (await taskXml(mailbox, task)) + '<noMIME/>'
  return withTaskSession(mailbox, async (calendar) => {
    const { data } = await getTARNELClient().request('calendarPublish', { calendar, sendRequests: sendRequests ? undefined : 'no', body })
    for (const element of data) {
      const uid = element.uid ?? element.UID
      if (typeof uid === 'string' && uid) return uid
    }
    return task.itemUID || ''
  })
}

/** A participant's change (progress, notes) sent to the organizer as an answer "in process". */
export async function reportTaskProgress(mailbox: string, task: TaskItem): Promise<void> {
  const stored = task.itemUID ? await readTaskICalendar(mailbox, task.itemUID) : null
  if (!stored) throw new Error('Could not read task iCalendar data from server')
  const body = serializeXmlNode(applyTaskChanges(stored.iCalNode, changesOf(task))) + '<noMIME/>'
  await withTaskSession(mailbox, (calendar) => getTARNELClient().request('calendarAccept', { calendar, PARTSTAT: 'IN-PROCESS', body }))
}

/** Removes a task without telling its participants. */
export async function cancelTask(mailbox: string, itemUID: string): Promise<void> {
  await withTaskSession(mailbox, (calendar) => getTARNELClient().request('calendarCancel', { calendar, UID: itemUID, sendRequests: 'no' }))
}
