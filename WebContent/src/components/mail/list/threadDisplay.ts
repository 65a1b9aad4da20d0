// How a conversation entry of the message list names its people.
const UNKNOWN = 'Unknown'

/** Two letters: first and last word's initials, or the first two characters of a single word. */
export function avatarLetters(participants: readonly string[]): string {
  const words = (participants[0] || UNKNOWN).trim().split(/\s+/).filter(Boolean)
  if (words.length >= 2) return (words[0]![0]! + words.at(-1)![0]!).toUpperCase()
  return (words[0] ?? UNKNOWN).slice(0, 2).toUpperCase()
}

export function participantsText(participants: readonly string[]): string {
  if (participants.length === 0) return UNKNOWN
  if (participants.length === 1) return participants[0]!
  if (participants.length === 2) return participants.join(', ')
  return `${participants[0]} +${participants.length - 1}`
}
