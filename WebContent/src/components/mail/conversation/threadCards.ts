// What a conversation card shows of a message summary.

/** The display name of a "Name <address>" text: before "<", trimmed, unquoted; "Unknown" when empty. */
export function senderName(from: string): string {
  const name = from.split('<')[0]!.trim().replace(/"/g, '')
  return name || 'Unknown'
}

export function senderAddress(from: string): string {
  const match = /<([^<>]*)>/.exec(from)
  return match ? match[1]! : from
}

/** Two initials: of the first and last word, else the first two characters. */
export function initials(name: string): string {
  const words = name.split(/\s+/).filter(Boolean)
  if (words.length >= 2) return (words[0]![0]! + words.at(-1)![0]!).toUpperCase()
  return name.slice(0, 2).toUpperCase()
}

export function isOwnSide(folder: string): boolean {
  const lower = folder.toLowerCase()
  return lower.includes('sent') || lower.includes('gesendete')
}

export function cardDate(value: Date | string | undefined, now = new Date()): string {
  const date = value instanceof Date ? value : value ? new Date(value) : null
  if (!date || Number.isNaN(date.getTime())) return ''
  if (date.toDateString() === now.toDateString()) return date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' })
  return date.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' })
}
