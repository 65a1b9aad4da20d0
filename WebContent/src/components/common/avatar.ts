// The round name avatars of contacts, chats and buddy requests: the initials of
// a name on a colour picked from the name, so one person keeps one colour.

export const AVATAR_COLORS = [
  '#ef4444',
  '#f97316',
  '#f59e0b',
  '#84cc16',
  '#22c55e',
  '#14b8a6',
  '#06b6d4',
  '#3b82f6',
  '#6366f1',
  '#8b5cf6',
  '#a855f7',
  '#d946ef',
  '#ec4899',
  '#f43f5e',
] as const

/** The first letters of the first and last word, else the first two characters; "?" for no name. */
export function initialsOf(name: string | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean)
  if (words.length === 0) return '?'
  if (words.length >= 2) return (words[0]!.charAt(0) + words[words.length - 1]!.charAt(0)).toUpperCase()
  return words[0]!.slice(0, 2).toUpperCase()
}

/** The name's hash: for each UTF-16 unit c, h = c + ((h << 5) - h) with the shift in 32 bits. */
export function nameHash(name: string): number {
  let hash = 0
  for (let index = 0; index < name.length; index++) hash = name.charCodeAt(index) + ((hash << 5) - hash)
  return hash
}

/** The avatar colour of a name among the first `count` colours. */
export function avatarColor(name: string | undefined, count: number = AVATAR_COLORS.length): string {
  return AVATAR_COLORS[Math.abs(nameHash(name ?? '')) % count]!
}
