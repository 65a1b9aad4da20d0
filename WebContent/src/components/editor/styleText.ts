// Editing of inline style text as the toolbar writes it onto paragraphs: one
// declaration is replaced while every other declaration is kept as it stood, so
// styles pasted or loaded from a draft survive indent and spacing changes.

interface Declaration {
  property: string
  text: string
}

function declarations(style: string | null | undefined): Declaration[] {
  return (style ?? '')
    .split(';')
    .map((text) => text.trim())
    .filter((text) => text.length > 0)
    .map((text) => ({
      property: text
        .slice(0, Math.max(0, text.indexOf(':')))
        .trim()
        .toLowerCase(),
      text,
    }))
}

/** The value of the last declaration of a property, or null. */
export function styleValue(style: string | null | undefined, property: string): string | null {
  const found = declarations(style)
    .filter((entry) => entry.property === property)
    .pop()
  return found ? found.text.slice(found.text.indexOf(':') + 1).trim() : null
}

/**
 * The style without any declaration of the property and, when `value` is given,
 * with "property: value;" appended; null when nothing is left.
 */
export function replaceDeclaration(style: string | null | undefined, property: string, value: string | null): string | null {
  const kept = declarations(style)
    .filter((entry) => entry.property !== property)
    .map((entry) => entry.text + ';')
  if (value !== null) kept.push(`${property}: ${value};`)
  return kept.length > 0 ? kept.join(' ') : null
}

export const INDENT_STEP_PX = 40

/** The style with its margin-left moved by `delta` pixels; 0 or less drops the declaration. */
export function shiftMarginLeft(style: string | null | undefined, delta: number): string | null {
  const current = Number.parseFloat(styleValue(style, 'margin-left') ?? '') || 0
  const next = Math.max(0, current + delta)
  return replaceDeclaration(style, 'margin-left', next > 0 ? `${next}px` : null)
}

/** The style with the paragraph spacing set; "0" removes it. */
export function withMarginBottom(style: string | null | undefined, spacing: string): string | null {
  return replaceDeclaration(style, 'margin-bottom', spacing === '0' ? null : spacing)
}

/** The spacing a style carries, "0" when it has none. */
export function marginBottomOf(style: string | null | undefined): string {
  return styleValue(style, 'margin-bottom') ?? '0'
}
