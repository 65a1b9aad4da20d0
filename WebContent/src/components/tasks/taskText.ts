// How the task views name a task's priority, status, roles and answers, and
// how they show its dates.
import { priorityLevel } from '../../services/groupware/tasks'

export function priorityKey(priority: number): string {
  return { high: 'tasks.priorityHigh', normal: 'tasks.priorityNormal', low: 'tasks.priorityLow' }[priorityLevel(priority)]
}

export function priorityDotClass(priority: number): string {
  if (priority >= 1 && priority <= 3) return 'bg-red-500'
  if (priority >= 4 && priority <= 6) return 'bg-yellow-400'
  return 'bg-gray-400'
}

export function statusKey(status: string): string {
  if (status === 'COMPLETED') return 'tasks.statusCompleted'
  if (status === 'IN-PROCESS') return 'tasks.statusInProgress'
  return 'tasks.statusNotStarted'
}

export function roleKey(role: string | undefined): string {
  if (role === 'CHAIR') return 'tasks.roleChair'
  if (role === 'OPT-PARTICIPANT') return 'tasks.roleOptional'
  return 'tasks.roleRequired'
}

/** An answer as the participants list names it; "in process" counts as accepted. */
export function responseKey(partstat: string | undefined): string {
  if (partstat === 'ACCEPTED' || partstat === 'IN-PROCESS') return 'tasks.accepted'
  if (partstat === 'DECLINED') return 'tasks.declined'
  if (partstat === 'TENTATIVE') return 'tasks.tentative'
  return 'tasks.needsAction'
}

/** A server date text as a day ("Dec 15, 2026"); empty when it names none. */
export function taskDay(text: string, locale: string): string {
  const match = /^(\d{4})(\d{2})(\d{2})/.exec(text)
  if (!match) return ''
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]))
  return date.toLocaleDateString(locale, { month: 'short', day: 'numeric', year: 'numeric' })
}
