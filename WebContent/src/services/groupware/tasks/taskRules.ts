// What the task list and editor derive from a task: its status from its
// progress, its priority level, whether it is overdue, and the filters.
import { deriveTaskStatus, type TaskItem } from '../../core/engine/calendar'
import { formatEventDate } from '../calendar/dates'

export type TaskFilter = 'all' | 'active' | 'completed' | 'high-priority'
export type PriorityLevel = 'high' | 'normal' | 'low'

/** The priorities the editor offers for each level. */
export const PRIORITY_OF_LEVEL: Record<PriorityLevel, number> = { high: 1, normal: 5, low: 9 }
export const NEW_TASK_PRIORITY = 5

export function priorityLevel(priority: number): PriorityLevel {
  if (priority >= 1 && priority <= 3) return 'high'
  if (priority >= 7) return 'low'
  return 'normal'
}

/** The task with the status its progress gives (set on every save). */
export function withStatusFromProgress(task: TaskItem): TaskItem {
  return { ...task, status: deriveTaskStatus(task.percentComplete) }
}

export const isCompleted = (task: Pick<TaskItem, 'status'>) => task.status === 'COMPLETED'

/** Counted overdue: due before this moment and not completed. */
export function isOverdueAt(task: Pick<TaskItem, 'due' | 'status'>, now: Date): boolean {
  return task.due !== '' && !isCompleted(task) && task.due < formatEventDate(now)
}

/** Shown overdue in the list: due before the end of today and not completed. */
export function isOverdueToday(task: Pick<TaskItem, 'due' | 'status'>, now: Date): boolean {
  return task.due !== '' && !isCompleted(task) && task.due < formatEventDate(now).slice(0, 8) + 'T235959'
}

export function matchesFilter(task: TaskItem, filter: TaskFilter): boolean {
  switch (filter) {
    case 'active':
      return task.status !== 'COMPLETED' && task.status !== 'CANCELLED'
    case 'completed':
      return task.status === 'COMPLETED'
    case 'high-priority':
      return task.priority <= 3
    default:
      return true
  }
}

export function filterTasks<T extends TaskItem>(tasks: readonly T[], filter: TaskFilter, search: string): T[] {
  const text = search.trim().toLowerCase()
  return tasks.filter(
    (task) => matchesFilter(task, filter) && (!text || task.summary.toLowerCase().includes(text) || task.description.toLowerCase().includes(text)),
  )
}

export function taskStats(tasks: readonly TaskItem[], now: Date): { total: number; completed: number; overdue: number } {
  return {
    total: tasks.length,
    completed: tasks.filter(isCompleted).length,
    overdue: tasks.filter((task) => isOverdueAt(task, now)).length,
  }
}

/** The server date text the editor stores for a chosen day: noon of that day. */
export function editorDate(day: string): string {
  const digits = day.replace(/-/g, '')
  return /^\d{8}$/.test(digits) ? digits + 'T120000' : ''
}

/** The day a date text names, as a date field shows it ("YYYY-MM-DD"); empty when none. */
export function fieldDate(text: string): string {
  return /^\d{8}/.test(text) ? `${text.slice(0, 4)}-${text.slice(4, 6)}-${text.slice(6, 8)}` : ''
}

/**
 * A participant address as typed. It travels inside the task's iCalendar data
 * and into the invitation mail the server writes: line breaks would let it add
 * lines of its own, and without "@" nobody receives the request.
 */
export function participantAddressProblem(address: string): 'empty' | 'invalid' | null {
  const text = address.trim()
  if (!text) return 'empty'
  if (/[\r\n\u0000-\u001f\u007f]/.test(address) || /\s/.test(text)) return 'invalid'
  const at = text.indexOf('@')
  if (at <= 0 || at === text.length - 1 || text.indexOf('@', at + 1) >= 0) return 'invalid'
  return null
}

/** The participant's own entry: the address is the login name, or the login name followed by "@". */
export function isOwnAddress(address: string, loginName: string): boolean {
  const email = address
    .replace(/^mailto:/i, '')
    .trim()
    .toLowerCase()
  const me = loginName.trim().toLowerCase()
  return me !== '' && (email === me || email.startsWith(me + '@'))
}
