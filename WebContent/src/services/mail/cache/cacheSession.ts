// What a login, a session resume and a logout do with the offline cache: the
// cache follows the signed-in user, so it is named at the start of a session
// and forgotten at its end.
import { isDesktopHost } from '../../../platform/host'
import { cacheInit, cacheShutdown } from '../../core/engine/cache'
import { getPrefs } from '../../core/prefs'
import { openCacheDb } from './cacheDb'
import { clearSessionSyncTracking } from './cacheIndex'
import { getCacheSettings, loadCacheSettings } from './cacheSettings'
import { loadDesktopCache, shutdownDesktopCache } from './desktopCacheFile'
import { forgetCacheUser, initCacheEncryption, setCacheUsername } from './recordEncoding'

export type SessionStart = 'login' | 'resume'

/**
 * Runs once the preferences are read. A cache that cannot be loaded or opened
 * only means the session works from the server, so nothing here fails.
 */
export async function startCacheSession(user: string, start: SessionStart): Promise<void> {
  loadCacheSettings(getPrefs().CacheSettings)
  clearSessionSyncTracking()
  if (!user) return
  if (start === 'login' && !isDesktopHost()) initCacheEncryption(user)
  else setCacheUsername(user)
  if (isDesktopHost()) await loadDesktopCache(user).catch(() => false)
  // In a browser the engine's cache holds nothing but the search index of the session's
  // cached summaries, so that the cache search finds what the browser database keeps.
  else if (getCacheSettings().enabled === true) startBrowserIndex(user)
  // The database opens in the background; every cache operation waits for it anyway.
  if (getCacheSettings().enabled === true) openCacheDb().catch(() => undefined)
}

/** Logout: the desktop cache is written and dropped, and the cache user and their settings forgotten. */
export function endCacheSession(): void {
  if (isDesktopHost()) shutdownDesktopCache()
  else stopBrowserIndex()
  forgetCacheUser()
  loadCacheSettings(undefined)
  clearSessionSyncTracking()
}

function startBrowserIndex(user: string): void {
  try {
    cacheInit(user)
  } catch {
    // without the engine the cache search finds nothing, as before
  }
}

function stopBrowserIndex(): void {
  try {
    cacheShutdown()
  } catch {
    // no engine, no index to drop
  }
}
