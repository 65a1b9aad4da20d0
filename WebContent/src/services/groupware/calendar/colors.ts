// Calendar colours: fifteen background colours with a darker text colour each,
// a remembered index per calendar, and the colours of an event's status.
export const CALENDAR_COLORS = [
  '#00C7BB',
  '#FF63B5',
  '#C92A9C',
  '#C00059',
  '#ED2630',
  '#F16822',
  '#73BF43',
  '#00809B',
  '#653EFF',
  '#7CB1EC',
  '#B93EE8',
  '#50BBED',
  '#F5B000',
  '#009DD0',
  '#0070D8',
] as const

export const CALENDAR_TEXT_COLORS = [
  '#008B83',
  '#86003E',
  '#8D1D6D',
  '#86003E',
  '#A61B22',
  '#A94918',
  '#50862F',
  '#005A6D',
  '#47348E',
  '#577CA5',
  '#822BA2',
  '#3883A6',
  '#AC7B00',
  '#006E92',
  '#004E97',
] as const

const STATUS_COLORS: Record<string, string> = { TENTATIVE: '#f59e0b', CANCELLED: '#ef4444' }

export function isColorIndex(index: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < CALENDAR_COLORS.length
}

/**
 * The colour index of a calendar: the remembered one, else the first no
 * calendar uses, else its list position; the choice is remembered.
 */
export function colorIndexFor(path: string, colors: Map<string, number>, listedPaths: string[]): number {
  const known = colors.get(path)
  if (known !== undefined && isColorIndex(known)) return known
  const used = new Set(colors.values())
  let index = CALENDAR_COLORS.findIndex((_, candidate) => !used.has(candidate))
  if (index < 0) index = Math.max(0, listedPaths.indexOf(path)) % CALENDAR_COLORS.length
  colors.set(path, index)
  return index
}

/** The colour an event is drawn in: its status's, else its calendar's. */
export function eventColor(status: string | undefined, calendarColor: string): string {
  return (status && STATUS_COLORS[status]) || calendarColor
}
