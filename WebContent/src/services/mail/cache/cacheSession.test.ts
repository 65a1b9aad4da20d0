import 'fake-indexeddb/auto'
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { installRealEngine } from '../../../testing/engine'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { deleteCacheDb } from './cacheDb'
import { indexEmails, isFolderSyncedThisSession, markFolderSyncedThisSession, searchIndex } from './cacheIndex'
import { endCacheSession, startCacheSession } from './cacheSession'
import { getCacheSettings } from './cacheSettings'
import { isDesktopCacheActive } from './desktopCacheFile'
import { cacheEmails, isCacheReady } from './offlineCache'
import { getCacheUsername } from './recordEncoding'

const prefs = vi.hoisted(() => ({ current: {} as Record<string, string> }))
vi.mock('../../core/prefs', async (original) => ({ ...(await original<typeof import('../../core/prefs')>()), getPrefs: () => prefs.current }))

beforeAll(installRealEngine)

afterEach(async () => {
  endCacheSession()
  removeNativeBridge()
  prefs.current = {}
  await deleteCacheDb()
})

describe('the cache across a session', () => {
  it('follows a browser login with the cache setting on, and forgets the user at logout', async () => {
    prefs.current = { CacheSettings: '{"enabled":true}' }
    const open = vi.spyOn(indexedDB, 'open')
    markFolderSyncedThisSession('INBOX')
    await startCacheSession('anna@example.test', 'login')
    expect(getCacheUsername()).toBe('anna@example.test')
    expect(isCacheReady()).toBe(true)
    expect(open).toHaveBeenCalledWith('tervalo-cache', 3)
    expect(isFolderSyncedThisSession('INBOX')).toBe(false)
    endCacheSession()
    expect(getCacheUsername()).toBeNull()
    expect(getCacheSettings().enabled).toBe(false)
  })

  it("indexes a browser session's cached summaries for the cache search, and forgets them at logout", async () => {
    prefs.current = { CacheSettings: '{"enabled":true}' }
    await startCacheSession('anna', 'login')
    await indexEmails('INBOX', [{ uid: '1', subject: 'Invoice March', from: 'Bo <bo@example.test>', date: new Date(0), flags: [] }])
    expect((await searchIndex({ query: 'invoice' })).map((entry) => entry.subject)).toEqual(['Invoice March'])
    endCacheSession()
    await startCacheSession('bert', 'login')
    expect(await searchIndex({ query: 'invoice' })).toEqual([])
  })

  it('leaves the database closed when the cache setting is off', async () => {
    const open = vi.spyOn(indexedDB, 'open')
    await startCacheSession('anna', 'resume')
    expect(getCacheUsername()).toBe('anna')
    expect(isCacheReady()).toBe(false)
    expect(open).not.toHaveBeenCalled()
  })

  it('loads the desktop cache file at a desktop login and writes it at logout', async () => {
    const written: string[] = []
    const invoke = installNativeBridge({
      get_cache_file_path: ({ username }) => `/cache/${username}_cache.json`,
      read_cache_file: () => '',
      write_cache_file: ({ content }) => written.push(content as string),
    })
    await startCacheSession('anna', 'login')
    expect(invoke).toHaveBeenCalledWith('get_cache_file_path', { username: 'anna' })
    expect(isCacheReady()).toBe(true)
    await cacheEmails('INBOX', [{ uid: '1', subject: 'Hello', date: new Date(0) }])
    endCacheSession()
    await new Promise((done) => setTimeout(done, 0))
    expect(isDesktopCacheActive()).toBe(false)
    expect(JSON.parse(written[0])).toMatchObject({ username: 'anna', folders: { INBOX: { emails: { 1: { subject: 'Hello' } } } } })
  })
})
