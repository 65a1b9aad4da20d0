// The offline cache on the desktop host: summaries and sync points in the real engine, saved as
// the user's cache file through the native commands (a stand-in bridge keeps the files in memory).
import 'fake-indexeddb/auto'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { cacheExportJson, cacheGetStats, cacheIndexAndStore, cacheInit, cacheShutdown } from '../../core/engine/cache'
import { installRealEngine } from '../../../testing/engine'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { deleteCacheDb } from './cacheDb'
import {
  clearSessionSyncTracking,
  getIndexStats,
  indexEmails,
  isFolderSyncedThisSession,
  markFolderSyncedThisSession,
  searchIndex,
} from './cacheIndex'
import {
  clearDesktopCache,
  flushCacheFile,
  getCacheFilePath,
  getDesktopCacheStats,
  isDesktopCacheActive,
  loadDesktopCache,
  shutdownDesktopCache,
} from './desktopCacheFile'
import * as offlineCache from './offlineCache'
import { forgetCacheUser, setCacheUsername } from './recordEncoding'

const PATH = '/cache/anna_cache.json'
let files: Map<string, string>
let failNext: Partial<Record<string, string>>
let invoke: ReturnType<typeof installNativeBridge>

const summary = (uid: string, day: number, extra: Record<string, unknown> = {}) => ({
  uid,
  folder: 'INBOX',
  from: 'Anna Berg <Anna@Example.test>',
  to: 'bert@example.test',
  cc: '',
  subject: 'Report ' + uid,
  date: new Date(Date.UTC(2026, 0, day, 12)),
  size: 100 * Number(uid),
  flags: ['Seen'],
  hasAttachment: false,
  read: true,
  flagged: false,
  ...extra,
})

function command(name: string, run: (args: Record<string, unknown>) => unknown) {
  return (args: Record<string, unknown>) => {
    const failure = failNext[name]
    if (failure !== undefined) {
      delete failNext[name]
      throw failure
    }
    return run(args)
  }
}

const writes = () =>
  invoke.mock.calls.filter(([name]) => name === 'write_cache_file').map(([, args]) => args as { filePath: string; content: string })
const settle = () => new Promise((done) => setTimeout(done, 0))

/** The text of a cache file holding the given summaries in INBOX. */
function cacheFileText(user: string, summaries: object[]): string {
  cacheInit(user)
  cacheIndexAndStore(JSON.stringify(summaries), 'INBOX', user)
  const text = cacheExportJson()
  cacheShutdown()
  return text
}

beforeAll(installRealEngine)

beforeEach(() => {
  files = new Map()
  failNext = {}
  invoke = installNativeBridge({
    get_cache_file_path: command('get_cache_file_path', ({ username }) => `/cache/${username}_cache.json`),
    read_cache_file: command('read_cache_file', ({ filePath }) => files.get(filePath as string) ?? ''),
    write_cache_file: command('write_cache_file', ({ filePath, content }) => {
      files.set(filePath as string, content as string)
      return true
    }),
  })
  setCacheUsername('anna')
})

afterEach(async () => {
  vi.useRealTimers()
  shutdownDesktopCache()
  cacheShutdown()
  forgetCacheUser()
  clearSessionSyncTracking()
  removeNativeBridge()
  await deleteCacheDb()
})

describe('loading the cache file', () => {
  it('reads a file that begins with a byte-order mark as if it had none', async () => {
    files.set(PATH, '\uFEFF' + cacheFileText('anna', [summary('1', 5)]))
    expect(await loadDesktopCache('anna')).toBe(true)
    expect(isDesktopCacheActive()).toBe(true)
    expect(getCacheFilePath()).toBe(PATH)
    expect((await offlineCache.getAllCachedEmails('INBOX')).map((e) => e.uid)).toEqual(['1'])
  })

  it.each([
    ['missing', undefined],
    ['not JSON', '{"version":'],
    ['an export of no cache', '{}'],
  ])('starts an empty cache for the user when the file is %s, and replaces it on the first save', async (_, text) => {
    if (text !== undefined) files.set(PATH, text)
    // The engine reports an unreadable text on the console.
    vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(await loadDesktopCache('anna')).toBe(true)
    expect(getDesktopCacheStats()).toEqual({ folderCount: 0, emailCount: 0 })
    await offlineCache.cacheEmails('INBOX', [summary('1', 5)])
    flushCacheFile()
    await settle()
    expect(JSON.parse(files.get(PATH) ?? '')).toMatchObject({ version: 2, username: 'anna', folders: { INBOX: { meta: null } } })
  })

  it('keeps no file when a command fails, so the session cannot write over a file it could not read', async () => {
    files.set(PATH, cacheFileText('anna', [summary('1', 5)]))
    failNext.read_cache_file = 'Permission denied (os error 13)'
    expect(await loadDesktopCache('anna')).toBe(false)
    expect(isDesktopCacheActive()).toBe(false)
    clearDesktopCache()
    shutdownDesktopCache()
    await settle()
    expect(writes()).toEqual([])
  })

  it('answers false outside the desktop host', async () => {
    removeNativeBridge()
    expect(await loadDesktopCache('anna')).toBe(false)
    expect(invoke).not.toHaveBeenCalled()
  })
})

describe('writing the cache file', () => {
  it('writes once, 2000 ms after the first of many changes', async () => {
    await loadDesktopCache('anna')
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    await offlineCache.cacheEmails('INBOX', [summary('1', 5), summary('2', 6)])
    for (let change = 0; change < 9; change++) {
      await vi.advanceTimersByTimeAsync(100)
      await offlineCache.updateCachedEmail('INBOX', change % 2 ? '1' : '2', { flags: change % 2 ? ['Seen'] : ['Flagged'] })
    }
    await vi.advanceTimersByTimeAsync(1099)
    expect(writes()).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(writes()).toHaveLength(1)
    const saved = JSON.parse(writes()[0].content)
    expect(saved.folders.INBOX.emails['2'].flags).toEqual(['Flagged'])
    await vi.advanceTimersByTimeAsync(5000)
    expect(writes()).toHaveLength(1)
  })

  it('writes a change at logout before the engine drops the cache', async () => {
    await loadDesktopCache('anna')
    await offlineCache.cacheEmails('INBOX', [summary('1', 5)])
    shutdownDesktopCache()
    await settle()
    expect(writes()).toHaveLength(1)
    expect(Object.keys(JSON.parse(files.get(PATH) ?? '').folders.INBOX.emails)).toEqual(['1'])
    expect(cacheGetStats()).toEqual({})
    expect(isDesktopCacheActive()).toBe(false)
  })

  it('writes again after a failed write, even without a new change', async () => {
    await loadDesktopCache('anna')
    await offlineCache.cacheEmails('INBOX', [summary('1', 5)])
    failNext.write_cache_file = 'No space left on device (os error 28)'
    flushCacheFile()
    await settle()
    expect(files.has(PATH)).toBe(false)
    flushCacheFile()
    await settle()
    expect(Object.keys(JSON.parse(files.get(PATH) ?? '').folders.INBOX.emails)).toEqual(['1'])
    flushCacheFile()
    await settle()
    expect(writes()).toHaveLength(2)
  })

  it('reads the file again only after the previous session’s last write has landed', async () => {
    let finishWrite: () => void = () => {}
    await loadDesktopCache('anna')
    await offlineCache.cacheEmails('INBOX', [summary('1', 5)])
    invoke.mockImplementationOnce(
      (_cmd, args = {}) =>
        new Promise((done) => {
          finishWrite = () => done(files.set(args.filePath as string, args.content as string))
        }),
    )
    shutdownDesktopCache()
    const loading = loadDesktopCache('anna')
    await settle()
    finishWrite()
    expect(await loading).toBe(true)
    expect(getDesktopCacheStats()).toEqual({ folderCount: 1, emailCount: 1 })
  })

  it('saves the changes of a session that ended without logout before loading the file again', async () => {
    await loadDesktopCache('anna')
    await offlineCache.cacheEmails('INBOX', [summary('1', 5)])
    expect(await loadDesktopCache('anna')).toBe(true)
    expect(getDesktopCacheStats()).toEqual({ folderCount: 1, emailCount: 1 })
  })

  it('leaves no earlier user’s cache in place when the next user’s file cannot be read', async () => {
    await loadDesktopCache('anna')
    await offlineCache.cacheEmails('INBOX', [summary('1', 5)])
    failNext.read_cache_file = 'Permission denied (os error 13)'
    expect(await loadDesktopCache('bert')).toBe(false)
    expect(isDesktopCacheActive()).toBe(false)
    expect(cacheGetStats()).toEqual({})
    expect(Object.keys(JSON.parse(files.get(PATH) ?? '').folders.INBOX.emails)).toEqual(['1'])
  })

  it('empties the cache and writes the empty cache at once', async () => {
    files.set(PATH, cacheFileText('anna', [summary('1', 5)]))
    await loadDesktopCache('anna')
    clearDesktopCache()
    await settle()
    expect(JSON.parse(files.get(PATH) ?? '')).toEqual({ version: 2, username: 'anna', folders: {}, settings: {} })
  })
})

describe('cache operations on the desktop host', () => {
  beforeEach(async () => {
    await loadDesktopCache('anna')
  })

  it('lists cached summaries with dates revived and an empty Cc left out', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1', 5), summary('2', 6, { cc: 'carl@example.test' })])
    const listed = await offlineCache.getAllCachedEmails('INBOX')
    const byUid = Object.fromEntries(listed.map((entry) => [entry.uid, entry]))
    expect(byUid['1'].date).toEqual(new Date(Date.UTC(2026, 0, 5, 12)))
    expect('cc' in byUid['1']).toBe(false)
    expect(byUid['2']).toMatchObject({ cc: 'carl@example.test', fromEmail: 'anna@example.test', username: '' })
    expect(await offlineCache.getCachedEmails('INBOX', 1)).toHaveLength(1)
    expect(await offlineCache.getCachedEmailCount('INBOX')).toBe(2)
  })

  it('changes flags only, and removes messages with their content', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1', 5), summary('2', 6)])
    await offlineCache.cacheEmailContent('INBOX', '1', { textBody: 'body' })
    await offlineCache.updateCachedEmail('INBOX', '1', { subject: 'ignored', flags: ['Flagged', '$Label1'] })
    const [entry] = (await offlineCache.getAllCachedEmails('INBOX')).filter((e) => e.uid === '1')
    expect(entry).toMatchObject({ subject: 'Report 1', flagged: true, read: false, labels: ['$Label1'] })
    await offlineCache.removeCachedEmail('INBOX', '1')
    expect((await offlineCache.getAllCachedEmails('INBOX')).map((e) => e.uid)).toEqual(['2'])
    expect(await offlineCache.getCachedEmailContent('INBOX', '1')).toBeNull()
  })

  it('clears a folder together with the contents the browser database holds for it', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1', 5)])
    await offlineCache.cacheEmailContent('INBOX', '1', { textBody: 'before the UID validity changed' })
    await offlineCache.clearFolderCache('INBOX')
    expect(await offlineCache.getCachedEmailCount('INBOX')).toBe(0)
    expect(await offlineCache.getCachedEmailContent('INBOX', '1')).toBeNull()
  })

  it('keeps sync points in the engine and marks them stale', async () => {
    expect(await offlineCache.getFolderMeta('INBOX')).toBeNull()
    await offlineCache.setFolderMeta('INBOX', { uidValidity: 7, messageCount: 3, lastSync: 1000, syncID: 's9', clientID: 'desktop-x' })
    expect(await offlineCache.getFolderMeta('INBOX')).toEqual({
      folder: 'INBOX',
      uidValidity: 7,
      messageCount: 3,
      lastSync: 1000,
      syncID: 's9',
      clientID: 'desktop-x',
      username: '',
    })
    await offlineCache.markFolderStale('INBOX')
    expect(await offlineCache.getFolderMeta('INBOX')).toMatchObject({ lastSync: 0, syncID: 's9', uidValidity: 7 })
    expect(offlineCache.isCacheReady()).toBe(true)
  })
})

describe('the engine cache index', () => {
  beforeEach(async () => {
    await loadDesktopCache('anna')
  })

  it('indexes under the cache user and fails without one', async () => {
    expect(await indexEmails('INBOX', [summary('1', 5)])).toBe(1)
    expect((await offlineCache.getAllCachedEmails('INBOX'))[0]).toMatchObject({ username: 'anna' })
    forgetCacheUser()
    await expect(indexEmails('INBOX', [summary('2', 6)])).rejects.toThrow('No username available for indexing')
  })

  it('searches with date bounds given as dates, and counts the entries', async () => {
    await indexEmails('INBOX', [summary('1', 5), summary('2', 6), summary('3', 7, { flags: ['Flagged'] })])
    await indexEmails('Sent', [summary('4', 6)])
    const found = await searchIndex({
      filters: { dateFrom: new Date(Date.UTC(2026, 0, 6, 0)), dateTo: new Date(Date.UTC(2026, 0, 6, 23, 59, 59, 999)) },
      sortField: 'date',
      sortOrder: 'desc',
    })
    expect(found.map((e) => e.uid).sort()).toEqual(['2', '4'])
    expect((await searchIndex({ query: 'REPORT 3' })).map((e) => e.uid)).toEqual(['3'])
    expect((await searchIndex({ filters: { flagged: true } })).map((e) => e.uid)).toEqual(['3'])
    const stats = await getIndexStats()
    expect(stats.totalEmails).toBe(4)
    expect(stats.folders.sort()).toEqual(['INBOX', 'Sent'])
  })

  it('tracks the folders synced in this session', () => {
    markFolderSyncedThisSession('INBOX')
    expect(isFolderSyncedThisSession('INBOX')).toBe(true)
    clearSessionSyncTracking()
    expect(isFolderSyncedThisSession('INBOX')).toBe(false)
  })
})
