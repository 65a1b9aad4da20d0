// The user's offline cache settings, kept as JSON text in the account
// preference "CacheSettings". Whether the browser cache is used at all
// depends on `enabled`.
import { getTARNELClient, xmlEscape } from '../../core/tarnel'

export interface CacheSettings {
  enabled: boolean
  folders: string[]
  defaultTimeframe: string
  includeAttachments: boolean
  maxCacheSize: number
}

export const DEFAULT_CACHE_SETTINGS: Readonly<CacheSettings> = Object.freeze({
  enabled: false,
  folders: [],
  defaultTimeframe: '3months',
  includeAttachments: false,
  maxCacheSize: 500,
})

function defaults(): CacheSettings {
  return { ...DEFAULT_CACHE_SETTINGS, folders: [] }
}

let settings: CacheSettings = defaults()

/** Reads the preference text; missing keys take the defaults, unreadable text gives all defaults. */
export function loadCacheSettings(preference: unknown): void {
  settings = defaults()
  if (typeof preference !== 'string' || !preference) return
  let parsed: unknown
  try {
    parsed = JSON.parse(preference)
  } catch {
    return
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return
  settings = { ...settings, ...(parsed as Partial<CacheSettings>) }
}

export function getCacheSettings(): CacheSettings {
  return { ...settings, folders: Array.isArray(settings.folders) ? [...settings.folders] : [] }
}

/**
 * Keeps the settings for this page at once and stores them on the server in
 * the background: a refused store only means the next login reads the old ones.
 */
export function saveCacheSettings(next: CacheSettings): void {
  settings = { ...next, folders: Array.isArray(next.folders) ? [...next.folders] : [] }
  const body = '<CacheSettings>' + xmlEscape(JSON.stringify(settings)) + '</CacheSettings>'
  try {
    getTARNELClient()
      .request('prefsStore', { body })
      .catch(() => undefined)
  } catch {
    // no session to store them in
  }
}
