// XML helpers of the protocol: escaping, parsing and the JSON form of an element.

/** One protocol XML element as the web application and the engine read it. */
export interface TARNELElement {
  _tagName: string
  _text?: string
  _children?: TARNELElement[]
  [attribute: string]: string | TARNELElement[] | undefined
}

/** Escapes text for XML element content and attribute values. */
export function xmlEscape(text: string): string {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&apos;')
}

/**
 * Parses an XML text; answers null when it is not well-formed. Parsers report
 * faults by planting a "parsererror" element of their own namespace in the
 * document, never by throwing; an element of that name from the server has no
 * namespace and is kept.
 */
export function parseXmlDocument(text: string): Document | null {
  if (!text || !text.trim()) return null
  let doc: Document
  try {
    doc = new DOMParser().parseFromString(text, 'text/xml')
  } catch {
    return null
  }
  if (!doc.documentElement) return null
  const faults = doc.getElementsByTagName('parsererror')
  for (let i = 0; i < faults.length; i++) {
    if (faults[i]!.namespaceURI !== null) return null
  }
  return doc
}

/** The child elements of a node, in document order. */
export function childElements(node: Element): Element[] {
  const out: Element[] = []
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === 1) out.push(child as Element)
  }
  return out
}

export function elementToObject(element: Element): TARNELElement {
  const record: TARNELElement = { _tagName: element.tagName }
  for (let i = 0; i < element.attributes.length; i++) {
    const attribute = element.attributes[i]!
    record[attribute.name] = attribute.value
  }
  const children = childElements(element)
  if (children.length > 0) {
    record._children = children.map(elementToObject)
  } else {
    const text = (element.textContent ?? '').trim()
    if (text) record._text = text
  }
  return record
}

/** The first element of the given name anywhere in the document, or null. */
export function firstElementNamed(doc: Document | Element, name: string): Element | null {
  const found = doc.getElementsByTagName(name)
  return found.length > 0 ? found[0]! : null
}
