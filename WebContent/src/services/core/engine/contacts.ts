// The engine's contact exports as the contacts code calls them: vCard element
// trees written as XML, address-book CSV text split into cells, and phone
// numbers brought into international form. JSON encoding stays in here.
import { getEngine } from './engine'
import type { TARNELElement } from '../tarnel'

/** The XML text of a vCard (or vCardGroup) element tree; empty for a tree without a tag name. */
export function serializeVCardElement(tree: TARNELElement): string {
  return getEngine().serializeVCardToXml(JSON.stringify(tree))
}

/** The rows of a CSV text, each a list of trimmed cells. */
export function parseCsvText(csv: string): string[][] {
  const rows: unknown = JSON.parse(getEngine().parseCsvText(csv))
  return Array.isArray(rows) ? rows.filter(Array.isArray).map((row: unknown[]) => row.map((cell) => String(cell))) : []
}

/** A telephone number as people type it, in international form; empty for an empty text. */
export function normalizePhone(phone: string): string {
  return getEngine().normalizePhone(phone)
}
