// The user-started synchronisation of a folder against the simulated server, into the browser cache.
import 'fake-indexeddb/auto'
import { afterEach, describe, expect, it } from 'vitest'
import { watch } from 'vue'
import { until } from '../../../testing/simulator'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { deleteCacheDb } from '../cache/cacheDb'
import { loadCacheSettings } from '../cache/cacheSettings'
import { cacheEmailContent, cacheEmails, getCachedEmail, getCachedEmailCount, getFolderMeta, setFolderMeta } from '../cache/offlineCache'
import { forgetCacheUser, setCacheUsername } from '../cache/recordEncoding'
import {
  cancelOfflineSync,
  estimateCacheSize,
  getSyncProgress,
  pauseOfflineSync,
  resetSyncProgress,
  resumeOfflineSync,
  startOfflineSync,
  SYNC_CANCELLED,
  SYNC_NEEDS_LOGIN,
  SYNC_POINT_REPEATED,
} from '.'

const { sim, signIn, requests } = useSignedInSimulator()

const DAY_MS = 86400000
const pad = (n: number) => String(n).padStart(2, '0')
/** The server's date text of a moment `days` ago. */
function daysAgo(days: number): string {
  const d = new Date(Date.now() - days * DAY_MS)
  return `${d.getFullYear()}${pad(d.getMonth() + 1)}${pad(d.getDate())}T${pad(d.getHours())}${pad(d.getMinutes())}${pad(d.getSeconds())}`
}

const messages = (count: number, date = '20260101T120000') =>
  Array.from({ length: count }, (_, i) => ({ from: 'Bert <bert@example.test>', subject: `Message ${i + 1}`, date }))

async function signInWith(inbox: object[]): Promise<void> {
  await signIn({ mailboxes: { INBOX: inbox } })
  setCacheUsername(USER)
}

const mailboxSyncs = () => requests().filter((request) => request.startsWith('<mailboxSync '))
const syncPoints = () => mailboxSyncs().map((request) => /syncID="([^"]*)"/.exec(request)?.[1])
const wait = (ms: number) => new Promise((done) => setTimeout(done, ms))

afterEach(async () => {
  resetSyncProgress()
  forgetCacheUser()
  loadCacheSettings('')
  await deleteCacheDb()
})

describe('synchronising a folder', () => {
  it('caches the whole folder page by page, reporting progress, and stores the sync point and client id', async () => {
    await signIn({ mailboxes: { INBOX: messages(600), Work: messages(1) } })
    setCacheUsername(USER)
    const seen: number[] = []
    const stop = watch(
      () => getSyncProgress().completedEmails,
      (count) => seen.push(count),
      { flush: 'sync' },
    )
    await startOfflineSync('INBOX', 'all')
    stop()

    expect(getSyncProgress()).toMatchObject({
      status: 'complete',
      currentFolder: 'INBOX',
      totalFolders: 1,
      completedFolders: 1,
      currentFolderEmails: 600,
      completedEmails: 600,
      currentFolderTotal: 0,
      totalEmails: 0,
      error: null,
      estimatedTimeRemaining: null,
    })
    expect(seen).toEqual([500, 600])
    expect(syncPoints()).toEqual(['0', '600.500'])
    const clientID = localStorage.getItem('tervalo-sync-clientID-web')
    expect(clientID).toMatch(/^web-[0-9a-z]+$/)
    expect(mailboxSyncs()[0]).toBe(`<mailboxSync folder="INBOX-MM-1" syncID="0" clientID="${clientID}" limit="500"/>`)
    expect(requests().at(-1)).toBe('<folderClose folder="INBOX-MM-1"/>')
    expect(await getCachedEmailCount('INBOX')).toBe(600)
    expect(await getCachedEmail('INBOX', '600')).toMatchObject({ uid: '600', subject: 'Message 600', from: 'Bert <bert@example.test>' })
    expect(await getFolderMeta('INBOX')).toMatchObject({ uidValidity: 1, messageCount: 600, syncID: '600', clientID })

    // The next run names itself with the same id.
    sim.clearLog()
    await startOfflineSync('Work', 'all')
    expect(mailboxSyncs()[0]).toContain(`clientID="${clientID}"`)
  })

  it.each([
    ['given', {}, '1week', '', 1],
    ["the settings' default", {}, undefined, '{"defaultTimeframe":"1week"}', 1],
    ['given, unless an "info" element after the items asks for the next page', { infoLast: true }, '1week', '', 2],
  ])('stops at the first message older than the time frame (%s)', async (_, answerShape, timeframe, settings, exchanges) => {
    await signInWith([...messages(10, daysAgo(3)), ...messages(590, daysAgo(10))])
    sim.configure({ mailboxSync: answerShape })
    loadCacheSettings(settings)
    await startOfflineSync('INBOX', timeframe)
    expect(getSyncProgress()).toMatchObject({ status: 'complete', currentFolderEmails: 10 })
    expect(mailboxSyncs()).toHaveLength(exchanges)
    expect(await getCachedEmailCount('INBOX')).toBe(10)
    expect(await getFolderMeta('INBOX')).toMatchObject({ messageCount: 10 })
  })

  it('caches a message the server names by origUID under that UID', async () => {
    await signInWith(messages(2))
    sim.configure({ mailboxSync: { uidAttribute: 'origUID' } })
    await startOfflineSync('INBOX', 'all')
    expect(await getCachedEmail('INBOX', '2')).toMatchObject({ uid: '2', subject: 'Message 2' })
  })

  it('pauses before the next exchange and goes on when resumed', async () => {
    await signInWith(messages(600))
    const run = startOfflineSync('INBOX', 'all')
    // Paused while the first exchange is on its way.
    await until(() => mailboxSyncs().length === 1)
    pauseOfflineSync()
    await until(() => getSyncProgress().status === 'paused')
    await wait(700)
    expect(mailboxSyncs()).toHaveLength(1)
    expect(getSyncProgress().completedEmails).toBe(500)
    resumeOfflineSync()
    await run
    expect(getSyncProgress()).toMatchObject({ status: 'complete', completedEmails: 600 })
    expect(mailboxSyncs()).toHaveLength(2)
  })

  it('ends a paused run when cancelled, keeping what it cached and the previous sync point', async () => {
    await signInWith(messages(600))
    await setFolderMeta('INBOX', { uidValidity: 1, messageCount: 3, lastSync: 5, syncID: '3', clientID: 'web-old' })
    const run = startOfflineSync('INBOX', 'all')
    await until(() => mailboxSyncs().length === 1)
    pauseOfflineSync()
    await until(() => getSyncProgress().status === 'paused')
    cancelOfflineSync()
    await run
    expect(getSyncProgress()).toMatchObject({ status: 'error', error: SYNC_CANCELLED })
    expect(mailboxSyncs()).toHaveLength(1)
    expect(await getCachedEmailCount('INBOX')).toBe(500)
    expect(await getFolderMeta('INBOX')).toMatchObject({ syncID: '3', clientID: 'web-old', lastSync: 5 })
    expect(requests().at(-1)).toBe('<folderClose folder="INBOX-MM-1"/>')
  })

  it('loses nothing already cached when the server refuses an exchange half-way', async () => {
    await signInWith(messages(600))
    await cacheEmails('INBOX', [{ uid: '5000', folder: 'INBOX', subject: 'kept from before', date: new Date() }])
    await setFolderMeta('INBOX', { uidValidity: 1, messageCount: 1, lastSync: 5, syncID: '3', clientID: 'web-old' })
    sim.configure({ requestFaults: [{ request: 'mailboxSync', skip: 1, errorText: 'Mailbox is locked' }] })
    await startOfflineSync('INBOX', 'all')
    expect(getSyncProgress()).toMatchObject({ status: 'error', error: 'Mailbox is locked', completedEmails: 500 })
    expect(await getCachedEmailCount('INBOX')).toBe(501)
    expect(await getCachedEmail('INBOX', '5000')).toMatchObject({ subject: 'kept from before' })
    expect(await getFolderMeta('INBOX')).toMatchObject({ syncID: '3', clientID: 'web-old', lastSync: 5 })
    expect(requests().at(-1)).toBe('<folderClose folder="INBOX-MM-1"/>')
  })

  it('stops with an error when the server announces more changes at the sync point it was asked for', async () => {
    await signInWith(messages(3))
    sim.configure({ mailboxSync: { stuck: true } })
    await startOfflineSync('INBOX', 'all')
    expect(getSyncProgress()).toMatchObject({ status: 'error', error: SYNC_POINT_REPEATED })
    expect(mailboxSyncs()).toHaveLength(1)
    expect(await getFolderMeta('INBOX')).toBeNull()
  })

  it('reports a folder the server cannot open', async () => {
    await signInWith([])
    await startOfflineSync('Nowhere', 'all')
    expect(getSyncProgress()).toMatchObject({ status: 'error', error: 'Mailbox Nowhere does not exist' })
  })

  it('asks for a login again when no cache user is known, and sends nothing', async () => {
    await signInWith(messages(3))
    forgetCacheUser()
    await startOfflineSync('INBOX', 'all')
    expect(getSyncProgress()).toMatchObject({ status: 'error', error: SYNC_NEEDS_LOGIN })
    expect(requests()).toEqual([])
  })

  it('ignores pause, resume and cancel outside a run', async () => {
    pauseOfflineSync()
    cancelOfflineSync()
    resumeOfflineSync()
    await signInWith(messages(3))
    await startOfflineSync('INBOX', 'all')
    expect(getSyncProgress()).toMatchObject({ status: 'complete', completedEmails: 3 })
  })
})

describe('the cache size estimate', () => {
  it('counts 2 KiB per summary and 10 KiB per content, and nothing without a cache user', async () => {
    await signInWith(messages(3))
    await startOfflineSync('INBOX', 'all')
    await cacheEmailContent('INBOX', '1', { textBody: 'hello' })
    expect(await estimateCacheSize()).toEqual({ emails: 3, sizeBytes: 3 * 2048 + 10240 })
    forgetCacheUser()
    expect(await estimateCacheSize()).toEqual({ emails: 0, sizeBytes: 0 })
  })
})
