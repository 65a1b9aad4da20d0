// Reading the answer to one request.
import { childElements, elementToObject, parseXmlDocument, type TARNELElement } from './xml'

export interface ParsedAnswer {
  /** The elements that carry the request's id. */
  data: TARNELElement[]
  /** Elements without an id, for the subscribers of their name. */
  unsolicited: TARNELElement[]
  /** The server's error text, when the answer carries one. */
  errorText: string | null
}

export class MalformedAnswerError extends Error {}

/** The server answered the request and refused it (its error text), as opposed to a failure on the way. */
export class RequestRefusedError extends Error {}

/**
 * Splits an answer into the request's data, unsolicited elements and the
 * server's error. An answer that is not a well-formed XML document is a fault
 * of its own: taking it as an empty success would hide a server failure.
 */
export function parseAnswer(text: string, requestId: string): ParsedAnswer {
  const doc = parseXmlDocument(text)
  if (!doc) throw new MalformedAnswerError('Invalid server response: not well-formed XML')
  const result: ParsedAnswer = { data: [], unsolicited: [], errorText: null }
  for (const element of childElements(doc.documentElement)) {
    const errorText = element.getAttribute('errorText')
    if (element.tagName === 'response' || errorText !== null) {
      if (errorText !== null) result.errorText = errorText || 'Unknown error'
      continue
    }
    const record = elementToObject(element)
    const id = element.getAttribute('id')
    if (!id) result.unsolicited.push(record)
    else if (id === requestId) result.data.push(record)
  }
  return result
}

/** True when the text is a well-formed document whose root element is TARNEL. */
export function isTarnelDocument(text: string): boolean {
  const doc = parseXmlDocument(text)
  return doc !== null && doc.documentElement.tagName === 'TARNEL'
}
