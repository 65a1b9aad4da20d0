// The toolbar's title of the shown range, in the page's language.
import { addDays, viewRange, type CalendarViewType } from '../../services/groupware/calendar'

export function viewTitle(viewType: CalendarViewType, current: Date, locale: string): string {
  const format = (date: Date, options: Intl.DateTimeFormatOptions) => date.toLocaleDateString(locale, options)
  if (viewType === 'day') return format(current, { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' })
  if (viewType === 'week') {
    const { start } = viewRange('week', current)
    const end = addDays(start, 6)
    if (start.getMonth() === end.getMonth()) {
      return `${format(start, { month: 'long', day: 'numeric' })} - ${end.getDate()}, ${end.getFullYear()}`
    }
    return `${format(start, { month: 'short', day: 'numeric' })} - ${format(end, { month: 'short', day: 'numeric', year: 'numeric' })}`
  }
  return format(current, { month: 'long', year: 'numeric' })
}

/** The weeks of a month picker: rows of seven days from the Sunday on or before the first. */
export function monthWeeks(current: Date): Date[][] {
  const { start, end } = viewRange('month', current)
  const weeks: Date[][] = []
  for (let day = start; day <= end;) {
    const week: Date[] = []
    for (let i = 0; i < 7; i++, day = addDays(day, 1)) week.push(day)
    weeks.push(week)
  }
  return weeks
}
