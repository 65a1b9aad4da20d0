// On the desktop host the engine holds the summaries and sync points of the
// offline cache in memory; this module loads them from the user's cache file
// at login and writes the whole cache back, at most once per pending timer,
// after changes and at logout.
import { isDesktopHost, invokeNative } from '../../../platform/host'
import {
  cacheClearAll,
  cacheClearDirty,
  cacheExportJson,
  cacheGetStats,
  cacheInit,
  cacheIsDirty,
  cacheLoadFromJson,
  cacheShutdown,
} from '../../core/engine/cache'

const WRITE_DELAY_MS = 2000
const BYTE_ORDER_MARK = '\uFEFF'

let filePath: string | null = null
let writeTimer: ReturnType<typeof setTimeout> | null = null
// Writes run one after another, so an older text can never land after a newer one.
let writeChain: Promise<void> = Promise.resolve()
// A write that failed left the file behind the cache even though the engine
// counts its changes as saved; the next flush writes again.
let lastWriteFailed = false

function loadIntoEngine(text: string, user: string): void {
  let loaded = false
  if (text) {
    try {
      loaded = cacheLoadFromJson(text)
    } catch {
      loaded = false
    }
  }
  if (!loaded) cacheInit(user)
}

/**
 * Loads the user's cache file into the engine. True when the file could be
 * read (an empty, unreadable or unparsable file starts an empty cache); false
 * outside the desktop host or when a command failed, and then no file is kept,
 * so the session never writes over a file it could not read.
 */
export async function loadDesktopCache(user: string): Promise<boolean> {
  if (!isDesktopHost()) return false
  // A session that ended without logout is saved and closed first, so a failed
  // load below cannot leave its cache in place for this user; and its last write
  // must land before the file is read again.
  shutdownDesktopCache()
  await writeChain
  let path: string
  let text: string
  try {
    path = await invokeNative<string>('get_cache_file_path', { username: user })
    text = (await invokeNative<string>('read_cache_file', { filePath: path })) ?? ''
  } catch {
    return false
  }
  if (typeof text !== 'string') text = ''
  if (text.startsWith(BYTE_ORDER_MARK)) text = text.slice(1)
  loadIntoEngine(text, user)
  filePath = path
  lastWriteFailed = false
  return true
}

export function isDesktopCacheActive(): boolean {
  return isDesktopHost() && filePath !== null
}

export function getCacheFilePath(): string | null {
  return filePath
}

/** Starts the one write timer unless it is already running; further changes do not move it. */
export function scheduleCacheFileWrite(): void {
  if (!isDesktopCacheActive() || writeTimer !== null) return
  writeTimer = setTimeout(() => {
    writeTimer = null
    flushCacheFile()
  }, WRITE_DELAY_MS)
}

function writeFile(path: string, content: string): void {
  writeChain = writeChain.then(async () => {
    try {
      await invokeNative('write_cache_file', { filePath: path, content })
      lastWriteFailed = false
    } catch {
      lastWriteFailed = true
    }
  })
}

/** Writes the cache when it changed since the last write; the write is not waited for. */
export function flushCacheFile(): void {
  if (filePath === null) return
  try {
    if (!cacheIsDirty() && !lastWriteFailed) return
    const content = cacheExportJson()
    // Export and clear together: no change can fall between them.
    cacheClearDirty()
    writeFile(filePath, content)
  } catch {
    // the engine is gone; nothing to write
  }
}

/** Empties the cache and writes the empty cache at once. */
export function clearDesktopCache(): void {
  if (!isDesktopCacheActive()) return
  cacheClearAll()
  flushCacheFile()
}

export function getDesktopCacheStats(): { folderCount: number; emailCount: number } {
  if (!isDesktopCacheActive()) return { folderCount: 0, emailCount: 0 }
  const stats = cacheGetStats<{ folderCount?: number; emailCount?: number }>()
  return { folderCount: stats.folderCount ?? 0, emailCount: stats.emailCount ?? 0 }
}

/** Logout: writes what is pending, then the engine drops the cache. */
export function shutdownDesktopCache(): void {
  if (writeTimer !== null) clearTimeout(writeTimer)
  writeTimer = null
  flushCacheFile()
  if (filePath !== null) {
    try {
      cacheShutdown()
    } catch {
      // no engine: nothing is held
    }
  }
  filePath = null
  lastWriteFailed = false
}
