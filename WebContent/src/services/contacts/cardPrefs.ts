// The card display options, kept in the account preference
// VadsContactsCardPrefs as JSON text.
import { getPrefs, xmlEscape } from '../core/prefs'
import { getTARNELClient } from '../core/tarnel'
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

export async function writeCardPrefs(prefs: ContactCardPrefs): Promise<void> {
  const body = '<' + CARD_PREFS_NAME + '>' + xmlEscape(JSON.stringify(prefs)) + '</' + CARD_PREFS_NAME + '>'
  await getTARNELClient().request('prefsStore', { body })
}
