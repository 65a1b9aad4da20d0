// The text forms of an outgoing message, shared by both send paths and drafts:
// the plain-text part made from the HTML, lines cut to a length mail servers
// accept, and control characters that have no place in a message removed.

const ENTITIES: Readonly<Record<string, string>> = {
  nbsp: ' ',
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  '#39': "'",
  rsquo: "'",
  lsquo: "'",
  rdquo: '"',
  ldquo: '"',
  mdash: '—',
  ndash: '–',
}

// One pass over the text, so each entity is decoded once: "&amp;lt;" is the text "&lt;".
function decodeEntities(text: string): string {
  return text.replace(/&(nbsp|amp|lt|gt|quot|#39|rsquo|lsquo|rdquo|ldquo|mdash|ndash);/gi, (_, name: string) => ENTITIES[name.toLowerCase()])
}

/** The plain-text part of an HTML body. */
export function htmlToPlainText(html: string): string {
  if (!html) return ''
  const text = html
    .replace(/<br\s*\/?>/gi, '\n')
    .replace(/<\/p>/gi, '\n\n')
    .replace(/<\/(div|li|tr)>/gi, '\n')
    .replace(/<\/h[1-6]>/gi, '\n\n')
    .replace(/<a\s[^>]*?href\s*=\s*["']([^"']*)["'][^>]*>([^<]*)<\/a>/gi, '$2 ($1)')
    .replace(/<blockquote(\s[^>]*)?>/gi, '\n> ')
    .replace(/<\/blockquote>/gi, '\n')
    .replace(/<li(\s[^>]*)?>/gi, '• ')
    .replace(/<(ul|ol)(\s[^>]*)?>/gi, '\n')
    .replace(/☑/g, '[x]')
    .replace(/☐/g, '[ ]')
    .replace(/<hr(\s[^>]*)?\/?>/gi, '\n---\n')
    .replace(/<[^>]*>/g, '')
  return decodeEntities(text)
    .replace(/\n[^\S\n]*\n([^\S\n]*\n)+/g, '\n\n')
    .replace(/[ \t]+/g, ' ')
    .trim()
}

/** Removes control characters other than tab, line feed and carriage return. */
export function stripControlChars(text: string): string {
  return text.replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/g, '')
}

export const MESSAGE_LINE_LIMIT = 900

function cutPosition(rest: string, limit: number): number {
  const half = limit / 2
  const bracket = rest.lastIndexOf('>', limit)
  if (bracket >= half) return bracket
  const blank = rest.lastIndexOf(' ', limit)
  if (blank >= half) return blank
  return limit
}

/** Cuts lines longer than the limit after a ">" or a blank near the limit, else at it. */
export function wrapMessageLines(text: string, limit = MESSAGE_LINE_LIMIT): string {
  const lines: string[] = []
  for (const line of text.split('\n')) {
    let rest = line
    while (rest.length > limit) {
      const cut = cutPosition(rest, limit)
      lines.push(rest.slice(0, cut + 1))
      rest = rest.slice(cut + 1)
    }
    if (rest.length > 0 || line.length <= limit) lines.push(rest)
  }
  return lines.join('\n')
}
