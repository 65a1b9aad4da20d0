// What every login and resume does with the account's preferences before the
// rest of the application may use them.
import { applyLanguage } from '../i18n'
import { getPrefs, readPrefs } from '../services/core/prefs'
import type { TARNELClient } from '../services/core/tarnel'

function textPref(name: string): string {
  const value = getPrefs()[name]
  return typeof value === 'string' ? value : ''
}

/** Reads the preferences, then applies the account's language and skin. */
export async function applyAccountPreferences(client: TARNELClient): Promise<void> {
  await readPrefs()
  const language = textPref('Language')
  if (language) applyLanguage(language)
  const skin = textPref('SkinName')
  if (skin) await client.setSkinFromPrefs(skin)
}
