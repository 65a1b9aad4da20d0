// Reading the element form of a stored vCard: children by name in any of the
// spellings the server uses, the value of an element, and the type an e-mail,
// phone or address element carries as an empty child element.
import type { TARNELElement } from '../core/tarnel'

export const children = (element: TARNELElement | undefined): TARNELElement[] => (Array.isArray(element?._children) ? element._children : [])

const sameTag = (element: TARNELElement, name: string) =>
  element._tagName === name || element._tagName === name.toUpperCase() || element._tagName === name.toLowerCase()

export const childNamed = (element: TARNELElement | undefined, name: string) => children(element).find((child) => sameTag(child, name))

export const childrenNamed = (element: TARNELElement | undefined, name: string) => children(element).filter((child) => sameTag(child, name))

export const isTag = (element: TARNELElement, name: string) => sameTag(element, name)

export const textOf = (element: TARNELElement | undefined): string => (typeof element?._text === 'string' ? element._text : '')

/** An element's text, or without one its VALUE child's text. */
export function valueOf(element: TARNELElement | undefined): string {
  if (!element) return ''
  return textOf(element) || textOf(childNamed(element, 'VALUE'))
}

/** The value of the named child's element. */
export const childValue = (element: TARNELElement | undefined, name: string) => valueOf(childNamed(element, name))

const VALUE_CHILDREN = new Set(['USERID', 'VALUE', 'NUMBER', 'POBOX', 'EXTADD', 'STREET', 'LOCALITY', 'REGION', 'PCODE', 'CTRY'])

/** The type an EMAIL, TEL or ADR element carries: its TYPE attribute, else its first empty marker child. */
export function typeOf(element: TARNELElement): string {
  const attribute = element.TYPE ?? element.type
  if (typeof attribute === 'string' && attribute) return attribute.toLowerCase()
  const marker = children(element).find((child) => !VALUE_CHILDREN.has(child._tagName.toUpperCase()))
  return marker ? marker._tagName.toLowerCase() : ''
}

/** A deep copy of an element tree. */
export function copyTree(element: TARNELElement): TARNELElement {
  return JSON.parse(JSON.stringify(element)) as TARNELElement
}
