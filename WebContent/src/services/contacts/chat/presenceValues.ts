// The presence values of instant messaging: those the roster shows (in the
// order buddies are sorted by) and the choices of the user's presence menu
// with the value each is sent as.

export const IM_PRESENCE_VALUES = [
  'on-phone',
  'online',
  'mobile',
  'be-back',
  'in-meeting',
  'out-lunch',
  'away',
  'busy',
  'dnd',
  'xa',
  'offline',
] as const

export const PRESENCE_STATES = ['online', 'away', 'be-back', 'busy', 'in-meeting', 'on-phone', 'out-lunch', 'offline'] as const

export type PresenceChoice = (typeof PRESENCE_STATES)[number]

export const PRESENCE_LABELS: Record<PresenceChoice, string> = {
  online: 'Online',
  away: 'Away',
  'be-back': 'Be Right Back',
  busy: 'Busy',
  'in-meeting': 'In a Meeting',
  'on-phone': 'On the Phone',
  'out-lunch': 'Out to Lunch',
  offline: 'Offline',
}

/** The protocol only knows a few values; the menu's finer choices map onto them. */
export const PRESENCE_IM_MAP: Record<PresenceChoice, string> = {
  online: 'online',
  away: 'away',
  'be-back': 'away',
  busy: 'dnd',
  'in-meeting': 'dnd',
  'on-phone': 'dnd',
  'out-lunch': 'xa',
  offline: 'offline',
}

/** A presence's place in the roster's order; values the list lacks come first. */
export function presenceRank(presence: string): number {
  return (IM_PRESENCE_VALUES as readonly string[]).indexOf(presence)
}
