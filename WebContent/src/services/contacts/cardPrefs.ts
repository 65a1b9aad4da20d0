// The card display options, kept in the account preference
// VadsContactsCardPrefs as JSON text.
import { getPrefs } from '../core/prefs'
import { DEFAULT_CARD_PREFS, type ContactCardPrefs } from './contactRecords'

export const CARD_PREFS_NAME = 'VadsContactsCardPrefs'

export function readCardPrefs(): ContactCardPrefs {
  const stored = getPrefs()[CARD_PREFS_NAME]
  if (typeof stored !== 'string' || !stored) return { ...DEFAULT_CARD_PREFS }
  try {
    const parsed: unknown = JSON.parse(stored)
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return { ...DEFAULT_CARD_PREFS }
    const merged = { ...DEFAULT_CARD_PREFS }
    for (const key of Object.keys(DEFAULT_CARD_PREFS) as (keyof ContactCardPrefs)[]) {
      const value = (parsed as Record<string, unknown>)[key]
      if (typeof value === typeof DEFAULT_CARD_PREFS[key]) (merged as Record<string, unknown>)[key] = value
    }
    return merged
  } catch {
    return { ...DEFAULT_CARD_PREFS }
  }
}

/** The preference's text for the options: their JSON. */
export function cardPrefsText(prefs: ContactCardPrefs): string {
  return JSON.stringify(prefs)
}
