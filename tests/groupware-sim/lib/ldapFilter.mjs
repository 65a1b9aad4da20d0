// LDAP search filters as the directory reads them (RFC 4515): and, or, not, presence,
// equality with "*" wildcards; "\" followed by a character (or two hex digits) takes
// that character literally. Attribute names and values compare without regard to case.

/** Parses a filter text into a tree; throws on anything malformed. */
export function parseFilter(text) {
  let at = 0
  const fail = (what) => {
    throw new Error(`${what} at ${at}`)
  }
  function item() {
    if (text[at] !== '(') fail('"(" expected')
    at++
    let node
    const kind = text[at]
    if (kind === '&' || kind === '|') {
      at++
      const parts = []
      while (text[at] === '(') parts.push(item())
      if (parts.length === 0) fail('empty list')
      node = { kind, parts }
    } else if (kind === '!') {
      at++
      node = { kind, part: item() }
    } else {
      node = comparison()
    }
    if (text[at] !== ')') fail('")" expected')
    at++
    return node
  }
  function comparison() {
    const name = /^[A-Za-z][A-Za-z0-9-]*/.exec(text.slice(at))?.[0]
    if (!name) fail('attribute expected')
    at += name.length
    if (text[at] !== '=') fail('"=" expected')
    at++
    // The value as pieces between unescaped stars.
    const pieces = ['']
    while (at < text.length && text[at] !== ')') {
      const char = text[at]
      if (char === '(') fail('unescaped "("')
      if (char === '*') {
        pieces.push('')
        at++
      } else if (char === '\\') {
        const hex = /^[0-9A-Fa-f]{2}/.exec(text.slice(at + 1))?.[0]
        if (hex) {
          pieces[pieces.length - 1] += String.fromCharCode(parseInt(hex, 16))
          at += 3
        } else {
          if (at + 1 >= text.length) fail('dangling "\\"')
          pieces[pieces.length - 1] += text[at + 1]
          at += 2
        }
      } else {
        pieces[pieces.length - 1] += char
        at++
      }
    }
    return { kind: '=', name: name.toLowerCase(), pieces: pieces.map((piece) => piece.toLowerCase()) }
  }
  const tree = item()
  if (at !== text.length) fail('text after the filter')
  return tree
}

function valueMatches(pieces, value) {
  if (pieces.length === 1) return value === pieces[0]
  if (!value.startsWith(pieces[0])) return false
  let from = pieces[0].length
  for (const piece of pieces.slice(1, -1)) {
    const found = value.indexOf(piece, from)
    if (found < 0) return false
    from = found + piece.length
  }
  const last = pieces[pieces.length - 1]
  return value.length - last.length >= from && value.endsWith(last)
}

/** Whether an entry {attribute: text} matches the parsed filter. */
export function matchesFilter(node, entry) {
  if (node.kind === '&') return node.parts.every((part) => matchesFilter(part, entry))
  if (node.kind === '|') return node.parts.some((part) => matchesFilter(part, entry))
  if (node.kind === '!') return !matchesFilter(node.part, entry)
  const key = Object.keys(entry).find((name) => name.toLowerCase() === node.name)
  const value = key === undefined ? '' : String(entry[key] ?? '')
  if (!value) return false
  if (node.pieces.length === 2 && node.pieces[0] === '' && node.pieces[1] === '') return true
  return valueMatches(node.pieces, value.toLowerCase())
}
