// A small XML reader and writer for protocol documents: elements, attributes
// in document order, text with entities, CDATA; comments and processing
// instructions are skipped. Enough for what clients send, strict about
// well-formedness so that a malformed request is noticed.

export class XmlError extends Error {}

const NAME = /[A-Za-z_:][-A-Za-z0-9_:.]*/y

function decodeEntities(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);/g, (_, entity) => {
    if (entity === 'amp') return '&'
    if (entity === 'lt') return '<'
    if (entity === 'gt') return '>'
    if (entity === 'quot') return '"'
    if (entity === 'apos') return "'"
    const code = entity[1] === 'x' ? parseInt(entity.slice(2), 16) : parseInt(entity.slice(1), 10)
    return String.fromCodePoint(code)
  })
}

/**
 * Parses a document into {name, attrs: [[name, value], ...], children, text}.
 * `text` joins the element's own character data.
 */
export function parseXml(source) {
  let at = 0
  const fail = (what) => {
    throw new XmlError(`${what} at offset ${at}`)
  }
  const skipSpace = () => {
    while (at < source.length && /\s/.test(source[at])) at++
  }
  const readName = () => {
    NAME.lastIndex = at
    const match = NAME.exec(source)
    if (!match) fail('name expected')
    at += match[0].length
    return match[0]
  }
  const skipMisc = () => {
    for (;;) {
      skipSpace()
      if (source.startsWith('<?', at)) {
        const end = source.indexOf('?>', at)
        if (end < 0) fail('unterminated processing instruction')
        at = end + 2
      } else if (source.startsWith('<!--', at)) {
        const end = source.indexOf('-->', at)
        if (end < 0) fail('unterminated comment')
        at = end + 3
      } else return
    }
  }
  const readElement = () => {
    if (source[at] !== '<') fail('element expected')
    at++
    const element = { name: readName(), attrs: [], children: [], text: '' }
    for (;;) {
      skipSpace()
      if (source.startsWith('/>', at)) {
        at += 2
        return element
      }
      if (source[at] === '>') {
        at++
        break
      }
      const name = readName()
      skipSpace()
      if (source[at] !== '=') fail('"=" expected')
      at++
      skipSpace()
      const quote = source[at]
      if (quote !== '"' && quote !== "'") fail('quoted value expected')
      const end = source.indexOf(quote, at + 1)
      if (end < 0) fail('unterminated attribute value')
      const raw = source.slice(at + 1, end)
      if (raw.includes('<')) fail('"<" in attribute value')
      if (element.attrs.some(([existing]) => existing === name)) fail(`duplicate attribute ${name}`)
      element.attrs.push([name, decodeEntities(raw)])
      at = end + 1
    }
    for (;;) {
      if (at >= source.length) fail(`unclosed element ${element.name}`)
      if (source.startsWith('</', at)) {
        at += 2
        const name = readName()
        if (name !== element.name) fail(`mismatched end tag ${name} for ${element.name}`)
        skipSpace()
        if (source[at] !== '>') fail('">" expected')
        at++
        return element
      }
      if (source.startsWith('<!--', at)) {
        const end = source.indexOf('-->', at)
        if (end < 0) fail('unterminated comment')
        at = end + 3
      } else if (source.startsWith('<![CDATA[', at)) {
        const end = source.indexOf(']]>', at)
        if (end < 0) fail('unterminated CDATA')
        element.text += source.slice(at + 9, end)
        at = end + 3
      } else if (source.startsWith('<?', at)) {
        const end = source.indexOf('?>', at)
        if (end < 0) fail('unterminated processing instruction')
        at = end + 2
      } else if (source[at] === '<') {
        element.children.push(readElement())
      } else {
        const end = source.indexOf('<', at)
        const raw = source.slice(at, end < 0 ? source.length : end)
        if (/&(?!(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos);)/.test(raw)) fail('bare "&" in text')
        element.text += decodeEntities(raw)
        at = end < 0 ? source.length : end
      }
    }
  }
  skipMisc()
  const root = readElement()
  skipMisc()
  if (at !== source.length) fail('content after the document element')
  return root
}

export function attr(element, name) {
  const found = element.attrs.find(([key]) => key === name)
  return found ? found[1] : null
}

export function escapeXml(text) {
  return String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&apos;')
}

function escapeText(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
}

/** Builds an element: el('session', {urlID: 'x'}, [children or text]). */
export function el(name, attrs = {}, content = []) {
  const element = { name, attrs: Object.entries(attrs).filter(([, v]) => v !== undefined && v !== null).map(([k, v]) => [k, String(v)]), children: [], text: '' }
  if (typeof content === 'string') element.text = content
  else element.children = content
  return element
}

export function serialize(element) {
  let out = '<' + element.name
  for (const [name, value] of element.attrs) out += ` ${name}="${escapeXml(value)}"`
  const inner = escapeText(element.text ?? '') + (element.children ?? []).map(serialize).join('')
  return inner ? `${out}>${inner}</${element.name}>` : `${out}/>`
}

/** An element with one more attribute (replacing one of the same name). */
export function withAttr(element, name, value) {
  return { ...element, attrs: [...element.attrs.filter(([key]) => key !== name), [name, String(value)]] }
}
