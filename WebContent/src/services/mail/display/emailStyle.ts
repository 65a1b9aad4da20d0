// The inline CSS a shown message keeps. Mail styles are written for mail programs that ignore
// most of CSS, so only the properties of text, boxes and tables pass; anything that could lay the
// message over the viewer's own controls (position, z-index, transforms) or run code in old
// engines (expression(), javascript: URLs) is dropped. Colours are forced with !important so the
// viewer's dark theme cannot make a sender's chosen colour unreadable by overriding it.

/** The colour words mail programs write most, with the hex value each one is shown as. */
export const CSS_COLOR_NAMES: Readonly<Record<string, string>> = {
  yellow: '#FFFF00',
  red: '#FF0000',
  blue: '#0000FF',
  green: '#008000',
  orange: '#FFA500',
  purple: '#800080',
  pink: '#FFC0CB',
  cyan: '#00FFFF',
  magenta: '#FF00FF',
  lime: '#00FF00',
  aqua: '#00FFFF',
  navy: '#000080',
  teal: '#008080',
  maroon: '#800000',
  olive: '#808000',
  silver: '#C0C0C0',
  gray: '#808080',
  grey: '#808080',
  white: '#FFFFFF',
  black: '#000000',
  fuchsia: '#FF00FF',
}

export const ALLOWED_CSS_PROPERTIES: ReadonlySet<string> = new Set([
  'color',
  'background-color',
  'background',
  'font-family',
  'font-size',
  'font-weight',
  'font-style',
  'text-align',
  'text-decoration',
  'line-height',
  'letter-spacing',
  'word-spacing',
  'text-indent',
  'text-transform',
  'white-space',
  'word-wrap',
  'word-break',
  'margin',
  'margin-top',
  'margin-right',
  'margin-bottom',
  'margin-left',
  'padding',
  'padding-top',
  'padding-right',
  'padding-bottom',
  'padding-left',
  'border',
  'border-top',
  'border-right',
  'border-bottom',
  'border-left',
  'border-width',
  'border-style',
  'border-color',
  'border-radius',
  'border-collapse',
  'border-spacing',
  'width',
  'height',
  'min-width',
  'max-width',
  'min-height',
  'max-height',
  'display',
  'visibility',
  'overflow',
  'float',
  'clear',
  'vertical-align',
  'table-layout',
  'list-style',
  'list-style-type',
  'list-style-position',
  'cursor',
  'opacity',
  'mso-highlight',
  'mso-list',
  'mso-level-number-format',
  'mso-level-text',
  'mso-level-tab-stop',
  'mso-level-number-position',
])

const FORCED_COLOUR_PROPERTIES = new Set(['color', 'background-color', 'background'])

/** The hex value of a colour word of the table, compared without regard to case. */
export function colourNameToHex(word: string): string | undefined {
  return CSS_COLOR_NAMES[word.trim().toLowerCase()]
}

function withImportant(value: string): string {
  // A sender's own !important stays the only one: a second would make the declaration invalid.
  return /!\s*important\s*$/i.test(value) ? value : `${value} !important`
}

/**
 * Filters a style attribute's text down to the allowed declarations, written "property: value"
 * and joined with "; ". Word's highlight (mso-highlight) is shown as a background colour unless the
 * element sets its own background.
 */
export function filterInlineStyle(styleText: string): string {
  const kept: string[] = []
  let highlight: string | undefined
  let hasBackground = false
  for (const part of styleText.split(';')) {
    const declaration = part.trim()
    const colon = declaration.indexOf(':')
    if (!declaration || colon < 0) continue
    const property = declaration.slice(0, colon).trim().toLowerCase()
    let value = declaration.slice(colon + 1).trim()
    const lowered = value.toLowerCase()
    if (lowered.includes('expression') || lowered.includes('javascript:')) continue
    if (!ALLOWED_CSS_PROPERTIES.has(property)) continue
    value = value.replaceAll('"', "'")
    if (property === 'mso-highlight') {
      highlight = value
      continue
    }
    if (property === 'background' || property === 'background-color') hasBackground = true
    kept.push(`${property}: ${FORCED_COLOUR_PROPERTIES.has(property) ? withImportant(value) : value}`)
  }
  if (highlight !== undefined && !hasBackground) {
    kept.push(`background-color: ${withImportant(colourNameToHex(highlight) ?? highlight)}`)
  }
  return kept.join('; ')
}

/** True when a style text already sets the text colour (a background colour does not count). */
export function styleSetsTextColour(styleText: string): boolean {
  return /(?:^|;)\s*color\s*:/i.test(styleText)
}

/**
 * The colour of a font element's color attribute as a CSS value, or undefined when the attribute
 * holds anything but a plain colour. Bare hex digits, which old mail writes without "#", get one.
 */
export function fontColourToCss(attribute: string): string | undefined {
  const value = attribute.trim()
  if (/^#?(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(value)) return value.startsWith('#') ? value : `#${value}`
  if (/^[a-z]+$/i.test(value)) return colourNameToHex(value) ?? value
  if (/^(?:rgb|hsl)a?\([\d\s.,%]+\)$/i.test(value)) return value
  return undefined
}
