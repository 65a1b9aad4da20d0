// On the desktop host the synchronisation fills the engine's cache, which is saved as the
// user's cache file (a stand-in bridge keeps the file in memory).
import 'fake-indexeddb/auto'
import { afterEach, describe, expect, it } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { deleteCacheDb } from '../cache/cacheDb'
import { loadDesktopCache, shutdownDesktopCache } from '../cache/desktopCacheFile'
import { getAllCachedEmails, getFolderMeta } from '../cache/offlineCache'
import { forgetCacheUser, setCacheUsername } from '../cache/recordEncoding'
import { getSyncProgress, resetSyncProgress, startOfflineSync, syncFolderOnEvent } from '.'

const { sim, signIn } = useSignedInSimulator()
let files: Map<string, string>

async function signInOnDesktop(): Promise<void> {
  await signIn({ mailboxes: { INBOX: [1, 2, 3].map((n) => ({ from: 'bert@example.test', subject: `Message ${n}` })) } })
  files = new Map()
  installNativeBridge({
    get_cache_file_path: ({ username }) => `/cache/${username}_cache.json`,
    read_cache_file: ({ filePath }) => files.get(filePath as string) ?? '',
    write_cache_file: ({ filePath, content }) => files.set(filePath as string, content as string) && null,
  })
  setCacheUsername(USER)
  expect(await loadDesktopCache(USER)).toBe(true)
}

afterEach(async () => {
  shutdownDesktopCache()
  removeNativeBridge()
  resetSyncProgress()
  forgetCacheUser()
  await deleteCacheDb()
})

describe('synchronising on the desktop host', () => {
  it('caches into the cache file under the desktop client id, and keeps it current from the stored point', async () => {
    await signInOnDesktop()
    await startOfflineSync('INBOX', 'all')
    expect(getSyncProgress()).toMatchObject({ status: 'complete', completedEmails: 3 })
    const clientID = localStorage.getItem('tervalo-sync-clientID-desktop')
    expect(clientID).toMatch(/^desktop-[0-9a-z]+$/)
    expect((await getAllCachedEmails('INBOX')).map((entry) => entry.uid).sort()).toEqual(['1', '2', '3'])
    expect(await getFolderMeta('INBOX')).toMatchObject({ uidValidity: 1, messageCount: 3, syncID: '3', clientID })

    sim.setFlags(USER, 'INBOX', 1, ['Seen'])
    sim.expunge(USER, 'INBOX', [2])
    await syncFolderOnEvent('INBOX')
    const cached = await getAllCachedEmails('INBOX')
    expect(cached.map((entry) => entry.uid).sort()).toEqual(['1', '3'])
    expect(cached.find((entry) => entry.uid === '1')).toMatchObject({ flags: ['Seen'], read: true })

    shutdownDesktopCache()
    // The write is issued without waiting for it.
    await new Promise((done) => setTimeout(done, 0))
    const file = JSON.parse(files.get(`/cache/${USER}_cache.json`) ?? '{}')
    expect(file.folders.INBOX.meta).toMatchObject({ syncID: '5', clientID })
  })
})
