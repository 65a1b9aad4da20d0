// The engine's protocol helpers: element trees written as XML and searched,
// the server's date text, and the answers of the session-wide requests
// (preferences, directory books, HTTP calls made through the server).
import type { TARNELElement } from '../tarnel'
import { getEngine } from './engine'

export function escapeXml(text: string): string {
  return getEngine().escapeXml(text)
}

/** An element tree in the protocol's element form, written as XML (names that are no XML names left out). */
export function serializeXmlNode(element: object): string {
  return getEngine().serializeXmlNode(JSON.stringify(element))
}

/** The first element with that tag (depth first, document order); null when none. */
export function findNode<T = unknown>(tree: object, tag: string): T | null {
  const answer = getEngine().findNode(JSON.stringify(tree), tag)
  return answer === 'null' ? null : (JSON.parse(answer) as T)
}

/** A server date text (YYYYMMDDTHHMMSS) as ISO text; any other text unchanged. */
export function parseDate(text: string): string {
  return getEngine().parseDate(text)
}

export function processPrefsResponse<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processPrefsResponse(JSON.stringify(data))) as T
}

export function processDirectoryBooks<T>(input: unknown): T[] {
  return JSON.parse(getEngine().processDirectoryBooks(JSON.stringify(input))) as T[]
}

export function processHttpCallResponse<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processHttpCallResponse(JSON.stringify(data))) as T
}
