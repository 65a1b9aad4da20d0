// The cached-folder delta passes against the simulated server, over the browser cache.
import 'fake-indexeddb/auto'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { isFolderSyncedThisSession, clearSessionSyncTracking } from '../cache/cacheIndex'
import { deleteCacheDb } from '../cache/cacheDb'
import { loadCacheSettings } from '../cache/cacheSettings'
import * as offlineCache from '../cache/offlineCache'
import { forgetCacheUser, setCacheUsername } from '../cache/recordEncoding'
import { openFolder, type EmailSummary } from '../list'
import {
  resetSyncProgress,
  SYNC_POINT_REPEATED,
  syncAllCachedFolders,
  syncFolderForSearch,
  syncFolderOnEvent,
  syncMailboxOffline,
  syncOpenedFolder,
} from '.'

const { sim, signIn, requests } = useSignedInSimulator()
const { cacheEmails, getAllCachedEmails, getCachedEmail, getFolderMeta, setFolderMeta } = offlineCache

const messages = (count: number, first = 1) =>
  Array.from({ length: count }, (_, i) => ({ from: 'Bert <bert@example.test>', subject: `Message ${first + i}` }))

/** Signs in with the cache on and INBOX (five messages, change number 5) cached by a full synchronisation. */
async function signInCached(mailboxes: Record<string, object[]> = {}): Promise<string> {
  await signIn({ mailboxes: { INBOX: messages(5), ...mailboxes } })
  setCacheUsername(USER)
  loadCacheSettings('{"enabled":true}')
  for (const folder of ['INBOX', ...Object.keys(mailboxes)]) await syncMailboxOffline(folder, 'all')
  sim.clearLog()
  return (await getFolderMeta('INBOX'))?.clientID ?? ''
}

const mailboxSyncs = () => requests().filter((request) => request.startsWith('<mailboxSync '))
const uids = (list: { uid: string }[]) => list.map((entry) => entry.uid)

afterEach(async () => {
  vi.restoreAllMocks()
  resetSyncProgress()
  clearSessionSyncTracking()
  forgetCacheUser()
  loadCacheSettings('')
  await deleteCacheDb()
})

describe('the pass of a cached folder just opened', () => {
  it('applies removals, additions and flag changes to the cache and the shown list, from the stored sync point', async () => {
    const clientID = await signInCached()
    sim.expunge(USER, 'INBOX', [2])
    sim.setFlags(USER, 'INBOX', 3, ['Seen', 'Flagged'])
    sim.addMessages(USER, 'INBOX', [{ from: 'Cleo <cleo@example.test>', subject: 'Arrived meanwhile' }])
    sim.setFlags(USER, 'INBOX', 4, ['Seen'])
    const shown = (await getAllCachedEmails('INBOX')).filter((entry) => entry.uid !== '4')

    await syncOpenedFolder('INBOX', await openFolder('INBOX'), (await getFolderMeta('INBOX'))!, shown)

    expect(mailboxSyncs()).toEqual([`<mailboxSync folder="INBOX-MM-1" syncID="5" clientID="${clientID}" limit="500"/>`])
    expect(uids(shown)).toEqual(['6', '5', '3', '1'])
    expect(shown[0]).toMatchObject({ subject: 'Arrived meanwhile', from: 'Cleo <cleo@example.test>' })
    expect(shown[2]).toMatchObject({ flags: ['Seen', 'Flagged'], read: true, flagged: true })
    expect(uids(await getAllCachedEmails('INBOX')).sort()).toEqual(['1', '3', '4', '5', '6'])
    expect(await getCachedEmail('INBOX', '3')).toMatchObject({ flags: ['Seen', 'Flagged'], read: true, flagged: true })
    // A flag change of a message the list does not show leaves its cached summary alone.
    expect(await getCachedEmail('INBOX', '4')).toMatchObject({ flags: [], read: false })
    expect(await getFolderMeta('INBOX')).toMatchObject({ uidValidity: 1, messageCount: 5, syncID: '9', clientID })
  })

  it('follows further pages, storing the sync point of each, and lets a refused exchange reach the caller', async () => {
    await signInCached()
    sim.addMessages(USER, 'INBOX', messages(600, 6))
    sim.configure({ requestFaults: [{ request: 'mailboxSync', skip: 1, errorText: 'Server busy' }] })
    const shown = await getAllCachedEmails('INBOX')
    const pass = syncOpenedFolder('INBOX', await openFolder('INBOX'), (await getFolderMeta('INBOX'))!, shown)
    await expect(pass).rejects.toThrow('Server busy')
    expect(mailboxSyncs().map((request) => /syncID="(\d+)"/.exec(request)?.[1])).toEqual(['5', '505'])
    expect(shown).toHaveLength(505)
    expect(await getFolderMeta('INBOX')).toMatchObject({ syncID: '505' })
    expect(await offlineCache.getCachedEmailCount('INBOX')).toBe(505)
  })

  it('starts from the beginning with a fresh client id when the stored point has no client id; a search pass uses the point', async () => {
    const clientID = await signInCached()
    await setFolderMeta('INBOX', { uidValidity: 1, messageCount: 5, lastSync: 1, syncID: '5' })
    const shown: EmailSummary[] = []
    await syncOpenedFolder('INBOX', await openFolder('INBOX'), (await getFolderMeta('INBOX'))!, shown)
    const [fromOpen] = mailboxSyncs()
    expect(fromOpen).toMatch(/syncID="0" clientID="web-[0-9a-z]+"/)
    expect(fromOpen).not.toContain(clientID)
    expect(uids(shown)).toEqual(['1', '2', '3', '4', '5'].reverse())

    sim.clearLog()
    await setFolderMeta('INBOX', { uidValidity: 1, messageCount: 5, lastSync: 1, syncID: '5' })
    expect(await syncFolderForSearch('INBOX')).toBe(true)
    expect(mailboxSyncs()[0]).toMatch(/syncID="5" clientID="web-[0-9a-z]+"/)
  })

  it('stores no sync point past a change the cache could not take, so the next pass asks for it again', async () => {
    await signInCached()
    sim.addMessages(USER, 'INBOX', messages(1, 6))
    vi.spyOn(offlineCache, 'cacheEmails').mockRejectedValueOnce(new Error('QuotaExceededError'))
    const meta = (await getFolderMeta('INBOX'))!
    await syncOpenedFolder('INBOX', await openFolder('INBOX'), meta, [])
    expect(await getFolderMeta('INBOX')).toMatchObject({ syncID: '5' })
    expect(await getCachedEmail('INBOX', '6')).toBeNull()

    await syncOpenedFolder('INBOX', await openFolder('INBOX'), (await getFolderMeta('INBOX'))!, [])
    expect(await getFolderMeta('INBOX')).toMatchObject({ syncID: '6' })
    expect(await getCachedEmail('INBOX', '6')).toMatchObject({ subject: 'Message 6' })
  })
})

describe('the pass on a change event', () => {
  it('makes one exchange, passes flag changes on and replaces only the sync point and time of the metadata', async () => {
    const clientID = await signInCached()
    sim.setFlags(USER, 'INBOX', 1, ['Flagged'])
    sim.addMessages(USER, 'INBOX', messages(600, 6))
    const flagChanges: [string, string[]][] = []
    await syncFolderOnEvent('INBOX', (uid, flags) => flagChanges.push([uid, flags]))
    expect(mailboxSyncs()).toHaveLength(1)
    expect(flagChanges).toEqual([['1', ['Flagged']]])
    expect(await getCachedEmail('INBOX', '1')).toMatchObject({ flagged: true })
    const meta = await getFolderMeta('INBOX')
    expect(meta).toMatchObject({ uidValidity: 1, messageCount: 5, syncID: '505', clientID })
    expect(meta?.lastSync).toBeGreaterThan(Date.now() - 5000)
  })

  it.each([
    ['no metadata', async () => 'Drafts'],
    ['metadata without a client id', async () => (await setFolderMeta('INBOX', { uidValidity: 1, lastSync: 1, syncID: '5' }), 'INBOX')],
    ['metadata of an earlier UID validity', async () => (sim.addMessages(USER, 'INBOX', messages(1, 6), { uidValidity: 2 }), 'INBOX')],
    ['the cache off', async () => (loadCacheSettings(''), 'INBOX')],
  ])('sends nothing with %s', async (_, arrange) => {
    await signInCached()
    sim.addMessages(USER, 'Drafts', messages(1))
    await syncFolderOnEvent(await arrange())
    expect(mailboxSyncs()).toEqual([])
  })
})

describe('the pass over all cached folders', () => {
  const tree = [
    { path: 'INBOX', type: 'inbox' },
    { path: 'Work', type: 'folder', children: [{ path: 'Work/Sub', type: 'folder' }] },
    { path: 'Archive', type: 'archive' },
    { path: '$shared$', type: 'shared-root', children: [{ path: '$shared:bob@example.test$', type: 'shared-owner', children: [] }] },
  ]

  it('brings every cached folder but the current one up to date, once at a time, past a folder that fails', async () => {
    await signInCached({ 'Work/Sub': messages(2), Archive: messages(2) })
    sim.addMessages(USER, 'Work', messages(1))
    for (const folder of ['INBOX', 'Work/Sub', 'Archive']) sim.addMessages(USER, folder, [{ from: 'Cleo <cleo@example.test>', subject: 'Late' }])
    sim.configure({ requestFaults: [{ request: 'mailboxSync', attrs: { folder: 'Work/Sub-MM-1' }, errorText: 'Server busy' }] })
    await Promise.all([syncAllCachedFolders(tree, 'INBOX'), syncAllCachedFolders(tree, 'INBOX')])
    expect(mailboxSyncs().map((request) => /folder="([^"]*)"/.exec(request)?.[1])).toEqual(['Work/Sub-MM-1', 'Archive-MM-1'])
    expect(await getCachedEmail('Archive', '3')).toMatchObject({ subject: 'Late' })
    expect(await getCachedEmail('INBOX', '6')).toBeNull()
    // Done: the next call runs again.
    sim.clearLog()
    await syncAllCachedFolders(tree, 'Archive')
    expect(mailboxSyncs().map((request) => /folder="([^"]*)"/.exec(request)?.[1])).toEqual(['INBOX-MM-1', 'Work/Sub-MM-1'])
    expect(await getCachedEmail('Work/Sub', '3')).toMatchObject({ subject: 'Late' })
  })
})

describe('the pass before a search', () => {
  it('follows every page, stores the point once with the open counts and marks the folder synced', async () => {
    await signInCached()
    sim.addMessages(USER, 'INBOX', messages(600, 6))
    expect(await syncFolderForSearch('INBOX')).toBe(true)
    expect(mailboxSyncs()).toHaveLength(2)
    expect(await getFolderMeta('INBOX')).toMatchObject({ uidValidity: 1, messageCount: 605, syncID: '605' })
    expect(isFolderSyncedThisSession('INBOX')).toBe(true)
  })

  it('starts from the beginning for a folder never synced, and over again after the UIDs were renumbered', async () => {
    await signInCached({ Work: messages(2) })
    expect(await syncFolderForSearch('Drafts')).toBe(false)
    sim.addMessages(USER, 'Drafts', messages(2))
    expect(await syncFolderForSearch('Drafts')).toBe(true)
    expect(uids(await getAllCachedEmails('Drafts'))).toEqual(['2', '1'])

    await cacheEmails('Work', [{ uid: '777', folder: 'Work', subject: 'from the old numbering', date: new Date() }])
    sim.addMessages(USER, 'Work', [], { uidValidity: 42 })
    sim.clearLog()
    expect(await syncFolderForSearch('Work')).toBe(true)
    expect(mailboxSyncs()[0]).toContain('syncID="0"')
    expect(uids(await getAllCachedEmails('Work'))).toEqual(['2', '1'])
    expect(await getFolderMeta('Work')).toMatchObject({ uidValidity: 42, syncID: '2' })
  })

  it('fails, keeping the stored point, when the server announces more changes at the point it was asked for', async () => {
    await signInCached()
    sim.configure({ mailboxSync: { stuck: true } })
    const pass = syncOpenedFolder('INBOX', await openFolder('INBOX'), (await getFolderMeta('INBOX'))!, [])
    await expect(pass).rejects.toThrow(SYNC_POINT_REPEATED)
    expect(mailboxSyncs()).toHaveLength(1)
    expect(await getFolderMeta('INBOX')).toMatchObject({ syncID: '5' })
  })

  it('answers false with the cache off', async () => {
    await signInCached()
    loadCacheSettings('')
    expect(await syncFolderForSearch('INBOX')).toBe(false)
    expect(requests()).toEqual([])
  })
})
