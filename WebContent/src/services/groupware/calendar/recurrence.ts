// The editor's repeat settings and the rule an event carries.
import type { RecurrenceData } from '../../core/engine/calendar'

export const FREQUENCIES = ['DAILY', 'WEEKLY', 'MONTHLY', 'YEARLY'] as const
export type Frequency = (typeof FREQUENCIES)[number]
/** Weekdays in the order the editor lists them, Monday first. */
export const WEEKDAYS = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU'] as const
export type RecurrenceEnd = 'never' | 'count' | 'until'

export interface RecurrenceForm {
  repeat: boolean
  frequency: Frequency
  interval: number
  byDay: string[]
  end: RecurrenceEnd
  count: number
  /** YYYY-MM-DD, for the end "until". */
  untilDate: string
}

export const DEFAULT_OCCURRENCES = 10

export function emptyRecurrenceForm(): RecurrenceForm {
  return { repeat: false, frequency: 'WEEKLY', interval: 1, byDay: [], end: 'never', count: DEFAULT_OCCURRENCES, untilDate: '' }
}

/** The weekday code (MO … SU) of a date. */
export function weekdayCode(date: Date): string {
  return ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'][date.getDay()]!
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, Math.round(value) || low))

/** The rule of the repeat settings for an event starting at `start`; none when it does not repeat. */
export function recurrenceFromForm(form: RecurrenceForm, start: Date): RecurrenceData | undefined {
  if (!form.repeat) return undefined
  const rule: RecurrenceData = { frequency: form.frequency }
  const interval = clamp(form.interval, 1, 99)
  if (interval > 1) rule.interval = interval
  if (form.frequency === 'WEEKLY') rule.byDay = form.byDay.length ? WEEKDAYS.filter((day) => form.byDay.includes(day)) : [weekdayCode(start)]
  if (form.end === 'count') rule.count = clamp(form.count, 1, 999)
  if (form.end === 'until' && /^\d{4}-\d{2}-\d{2}$/.test(form.untilDate)) rule.until = form.untilDate.replace(/-/g, '') + 'T235959'
  if (form.frequency === 'MONTHLY') rule.byMonthDay = [start.getDate()]
  if (form.frequency === 'YEARLY') rule.byMonth = [start.getMonth() + 1]
  return rule
}

/** The repeat settings that show an event's rule. */
export function formFromRecurrence(rule: RecurrenceData | undefined): RecurrenceForm {
  const form = emptyRecurrenceForm()
  if (!rule) return form
  form.repeat = true
  form.frequency = (FREQUENCIES as readonly string[]).includes(rule.frequency) ? (rule.frequency as Frequency) : 'DAILY'
  form.interval = rule.interval && rule.interval > 1 ? rule.interval : 1
  form.byDay = (rule.byDay ?? []).filter((day) => (WEEKDAYS as readonly string[]).includes(day))
  if (rule.count !== undefined) {
    form.end = 'count'
    form.count = rule.count
  } else if (rule.until && /^\d{8}/.test(rule.until)) {
    form.end = 'until'
    form.untilDate = `${rule.until.slice(0, 4)}-${rule.until.slice(4, 6)}-${rule.until.slice(6, 8)}`
  }
  return form
}
