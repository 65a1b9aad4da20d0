// Address texts as the user and the server write them: "Name <address>",
// '"Family, Given" <address>' or a bare address.
import { splitAddresses } from '../core/engine/mail'

export interface ParsedAddress {
  name: string
  email: string
}

const NAME_AND_ADDRESS = /^(.*?)\s*<([^<>]*)>$/s

function unquote(name: string): string {
  let text = name.trim()
  if (/^["']/.test(text)) text = text.slice(1)
  if (/["']$/.test(text)) text = text.slice(0, -1)
  return text
}

/** The addresses of an address list; pieces without an address are dropped. */
export function parseAddresses(text: string): ParsedAddress[] {
  const parsed: ParsedAddress[] = []
  for (const raw of splitAddresses(text)) {
    const piece = raw.trim()
    if (!piece) continue
    const match = NAME_AND_ADDRESS.exec(piece)
    if (match && match[1].trim()) {
      parsed.push({ name: unquote(match[1]), email: match[2].trim() })
    } else if (match && match[2].includes('@')) {
      parsed.push({ name: '', email: match[2].trim() })
    } else if (piece.includes('@')) {
      parsed.push({ name: '', email: piece })
    }
  }
  return parsed
}

/** The address of one entry: the part in angle brackets, or the whole text. */
export function addressPart(entry: string): string {
  const match = /<([^<>]*)>\s*$/.exec(entry)
  return (match ? match[1] : entry).trim()
}

/** The display name of one entry: the text before the address in angle brackets, unquoted. */
export function displayNamePart(entry: string): string {
  const match = NAME_AND_ADDRESS.exec(entry.trim())
  return match ? unquote(match[1]) : ''
}
