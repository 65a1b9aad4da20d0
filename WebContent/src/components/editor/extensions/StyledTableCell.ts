// Table cells and header cells that keep a background and a border colour.
// Colours come from pasted or reopened mail, so a value is only taken when it
// stays a single CSS value: text such as "red; position: fixed" must not add
// declarations of its own to the cell's style.
import { isValidCSSStyleValue } from '@tiptap/core'
import { TableCell, TableHeader } from '@tiptap/extension-table'

const BORDER_KEYWORDS = new Set([
  'none',
  'hidden',
  'dotted',
  'dashed',
  'solid',
  'double',
  'groove',
  'ridge',
  'inset',
  'outset',
  'thin',
  'medium',
  'thick',
  'initial',
  'inherit',
  'unset',
  'revert',
  'px',
  'em',
  'pt',
])

const COLOUR_TOKEN = /#[0-9a-fA-F]{3,6}(?![0-9a-fA-F])|rgba?\([\d\s.,%]*\)|[a-zA-Z]+/g

/** The first colour in a border-color or border style text, or null. */
export function firstBorderColour(text: string): string | null {
  for (const match of text.matchAll(COLOUR_TOKEN)) {
    const token = match[0]
    if (token.startsWith('#') || token.toLowerCase().startsWith('rgb')) return token
    if (!BORDER_KEYWORDS.has(token.toLowerCase())) return token
  }
  return null
}

function parseBackgroundColour(element: HTMLElement): string | null {
  const value = element.style.backgroundColor || element.getAttribute('data-background-color') || ''
  return isValidCSSStyleValue(value) ? value.trim() : null
}

function parseBorderColour(element: HTMLElement): string | null {
  return firstBorderColour(element.style.borderColor || '') ?? firstBorderColour(element.style.border || '')
}

const colourAttributes = {
  backgroundColor: {
    default: null,
    parseHTML: parseBackgroundColour,
    renderHTML: (attributes: Record<string, unknown>) => {
      const colour = attributes.backgroundColor
      if (typeof colour !== 'string' || !isValidCSSStyleValue(colour)) return {}
      return { style: `background-color: ${colour}`, 'data-background-color': colour }
    },
  },
  borderColor: {
    default: null,
    parseHTML: parseBorderColour,
    renderHTML: (attributes: Record<string, unknown>) => {
      const colour = attributes.borderColor
      if (typeof colour !== 'string' || !isValidCSSStyleValue(colour)) return {}
      return { style: `border: 1px solid ${colour}` }
    },
  },
}

export const StyledTableCell = TableCell.extend({
  addAttributes() {
    return { ...this.parent?.(), ...colourAttributes }
  },
})

export const StyledTableHeader = TableHeader.extend({
  addAttributes() {
    return { ...this.parent?.(), ...colourAttributes }
  },
})
