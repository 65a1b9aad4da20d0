// The offline cache in a browser: every record lives in the cache database under the cache user.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { cacheAttachment, getCachedAttachment } from './attachmentCache'
import { deleteCacheDb, openCacheDb, STORE, transactionDone } from './cacheDb'
import { loadCacheSettings } from './cacheSettings'
import * as offlineCache from './offlineCache'
import { forgetCacheUser, setCacheUsername } from './recordEncoding'

const summary = (uid: string, extra: Record<string, unknown> = {}) => ({
  uid,
  folder: 'INBOX',
  from: 'Anna <anna@example.test>',
  subject: 'Message ' + uid,
  date: new Date(Date.UTC(2026, 0, 18, 20, 15, 47)),
  flags: ['Seen'],
  ...extra,
})

async function putRaw(store: string, record: Record<string, unknown>): Promise<void> {
  const db = await openCacheDb()
  const transaction = db.transaction(store, 'readwrite')
  transaction.objectStore(store).put(record)
  await transactionDone(transaction)
}

beforeEach(() => setCacheUsername('anna'))

afterEach(async () => {
  forgetCacheUser()
  loadCacheSettings('')
  await deleteCacheDb()
})

describe('summaries in the browser cache', () => {
  it('lists a folder newest key first from the offset, with dates revived', async () => {
    const uids = Array.from({ length: 60 }, (_, i) => String(100 + i))
    await offlineCache.cacheEmails(
      'INBOX',
      uids.map((uid) => summary(uid)),
    )
    await offlineCache.cacheEmails('INBOX/Sub', [summary('999'), { subject: 'no UID to find it by' }])
    expect(await offlineCache.getCachedEmailCount('INBOX/Sub')).toBe(1)
    const page = await offlineCache.getCachedEmails('INBOX', 50)
    expect(page.map((s) => s.uid)).toEqual(['109', '108', '107', '106', '105', '104', '103', '102', '101', '100'])
    expect(page[0].date).toEqual(new Date(Date.UTC(2026, 0, 18, 20, 15, 47)))
    expect(await offlineCache.getAllCachedEmails('INBOX')).toHaveLength(60)
    expect(await offlineCache.getCachedEmailCount('INBOX')).toBe(60)
  })

  it('reads the start of a folder in the same order without the rest, and says whether that was all', async () => {
    const uids = Array.from({ length: 12 }, (_, i) => String(100 + i))
    await offlineCache.cacheEmails(
      'INBOX',
      uids.map((uid) => summary(uid)),
    )
    const whole = (await offlineCache.getAllCachedEmails('INBOX')).map((s) => s.uid)
    const start = await offlineCache.getFirstCachedEmails('INBOX', 5)
    expect(start.complete).toBe(false)
    expect(start.summaries.map((s) => s.uid)).toEqual(whole.slice(0, 5))
    expect(start.summaries[0].date).toBeInstanceOf(Date)
    for (const count of [12, 20]) {
      const all = await offlineCache.getFirstCachedEmails('INBOX', count)
      expect(all.complete).toBe(true)
      expect(all.summaries.map((s) => s.uid)).toEqual(whole)
    }
    expect(await offlineCache.getFirstCachedEmails('Empty', 5)).toEqual({ summaries: [], complete: true })
  })

  it('leaves out records that do not decode, and reads one of them as null', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1'), summary('3')])
    await putRaw(STORE.emails, { username: 'anna', folder: 'INBOX', uid: '2', encryptedData: '***', cachedAt: 1 })
    expect((await offlineCache.getCachedEmails('INBOX')).map((s) => s.uid)).toEqual(['3', '1'])
    expect(await offlineCache.getCachedEmail('INBOX', '2')).toBeNull()
    expect(await offlineCache.getCachedEmail('INBOX', '3')).toMatchObject({ uid: '3', subject: 'Message 3' })
  })

  it('shows each user only their own records', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1')])
    await offlineCache.cacheEmailContent('INBOX', '1', { textBody: 'private' })
    await offlineCache.setFolderMeta('INBOX', { uidValidity: 5, lastSync: 10 })
    setCacheUsername('bert')
    expect(await offlineCache.getCachedEmails('INBOX')).toEqual([])
    expect(await offlineCache.getCachedEmailContent('INBOX', '1')).toBeNull()
    expect(await offlineCache.getFolderMeta('INBOX')).toBeNull()
    expect(await offlineCache.getCacheStats()).toEqual({ emailCount: 0, contentCount: 0, folderCount: 0 })
    setCacheUsername('anna')
    expect(await offlineCache.getCacheStats()).toEqual({ emailCount: 1, contentCount: 1, folderCount: 1 })
  })

  it('stores and answers nothing without a cache user', async () => {
    forgetCacheUser()
    await offlineCache.cacheEmails('INBOX', [summary('1')])
    await offlineCache.setFolderMeta('INBOX', { uidValidity: 5, lastSync: 10 })
    expect(await offlineCache.getCachedEmails('INBOX')).toEqual([])
    expect(await offlineCache.getCachedEmailCount('INBOX')).toBe(0)
    expect(await offlineCache.getFolderMeta('INBOX')).toBeNull()
    setCacheUsername('anna')
    expect(await offlineCache.getCacheStats()).toEqual({ emailCount: 0, contentCount: 0, folderCount: 0 })
  })

  it('merges changes into a cached summary and creates none for an unknown message', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1')])
    await offlineCache.updateCachedEmail('INBOX', '1', { flags: ['Seen', 'Flagged'], flagged: true })
    await offlineCache.updateCachedEmail('INBOX', '2', { flagged: true })
    expect(await offlineCache.getCachedEmail('INBOX', '1')).toMatchObject({ subject: 'Message 1', flags: ['Seen', 'Flagged'], flagged: true })
    expect(await offlineCache.getCachedEmail('INBOX', '2')).toBeNull()
  })

  it('removes a message with its content', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1'), summary('2')])
    await offlineCache.cacheEmailContent('INBOX', '1', { htmlBody: '<p>x</p>' })
    await offlineCache.removeCachedEmail('INBOX', '1')
    expect((await offlineCache.getAllCachedEmails('INBOX')).map((s) => s.uid)).toEqual(['2'])
    expect(await offlineCache.getCachedEmailContent('INBOX', '1')).toBeNull()
  })

  it('clears a folder with its contents, attachments and sync point, sparing sub-folders and other users', async () => {
    await offlineCache.cacheEmails('INBOX', [summary('1')])
    await offlineCache.cacheEmails('INBOX/Sub', [summary('1')])
    await offlineCache.setFolderMeta('INBOX', { uidValidity: 7, messageCount: 1, lastSync: 1000, syncID: 's9', clientID: 'web-x' })
    await offlineCache.setFolderMeta('INBOX/Sub', { uidValidity: 7, messageCount: 1, lastSync: 1000, syncID: 's3', clientID: 'web-x' })
    await offlineCache.cacheEmailContent('INBOX', '1', { textBody: 'old message' })
    await offlineCache.cacheEmailContent('INBOX', '2', { textBody: 'content without summary' })
    await cacheAttachment('INBOX', '1', '2', 'a.txt', 'text/plain', new Blob(['old']))
    expect(await getCachedAttachment('INBOX', '1', '2')).not.toBeNull()
    setCacheUsername('bert')
    await offlineCache.cacheEmails('INBOX', [summary('1')])
    setCacheUsername('anna')
    await offlineCache.clearFolderCache('INBOX')
    expect(await offlineCache.getAllCachedEmails('INBOX')).toEqual([])
    expect(await offlineCache.getCachedEmailContent('INBOX', '1')).toBeNull()
    expect(await offlineCache.getCachedEmailContent('INBOX', '2')).toBeNull()
    expect(await getCachedAttachment('INBOX', '1', '2')).toBeNull()
    expect(await offlineCache.getAllCachedEmails('INBOX/Sub')).toHaveLength(1)
    expect(await offlineCache.getFolderMeta('INBOX')).toBeNull()
    expect((await offlineCache.getFolderMeta('INBOX/Sub'))?.syncID).toBe('s3')
    setCacheUsername('bert')
    expect(await offlineCache.getAllCachedEmails('INBOX')).toHaveLength(1)
  })

  it('answers a cached content with its place and owner', async () => {
    const content = { htmlBody: '<p>Hi</p>', textBody: 'Hi', attachments: [{ partId: '2' }], headers: { a: 'b' }, messageId: '<m@x>', references: '' }
    await offlineCache.cacheEmailContent('INBOX', '1', content)
    const cached = await offlineCache.getCachedEmailContent('INBOX', '1')
    expect(cached).toMatchObject({ folder: 'INBOX', uid: '1', username: 'anna', ...content })
    expect(typeof cached?.cachedAt).toBe('number')
  })
})

describe('sync points in the browser cache', () => {
  it('keeps the sync point as given and marks it stale', async () => {
    await offlineCache.setFolderMeta('INBOX', { uidValidity: 7, messageCount: 3, lastSync: 1000, syncID: 's9', clientID: 'web-x' })
    expect(await offlineCache.getFolderMeta('INBOX')).toEqual({
      uidValidity: 7,
      messageCount: 3,
      lastSync: 1000,
      syncID: 's9',
      clientID: 'web-x',
      folder: 'INBOX',
      username: 'anna',
    })
    await offlineCache.markFolderStale('INBOX')
    expect(await offlineCache.getFolderMeta('INBOX')).toMatchObject({ lastSync: 0, syncID: 's9', uidValidity: 7 })
    await offlineCache.markFolderStale('Drafts')
    expect(await offlineCache.getFolderMeta('Drafts')).toBeNull()
  })
})

describe('whether the browser cache is used', () => {
  it.each([
    ['a user and the setting on', 'anna', '{"enabled":true}', true],
    ['the setting off', 'anna', '{"enabled":false}', false],
    ['unreadable settings', 'anna', '{enabled', false],
    ['no user', null, '{"enabled":true}', false],
  ])('with %s', (_, user, settings, ready) => {
    if (user === null) forgetCacheUser()
    loadCacheSettings(settings)
    expect(offlineCache.isCacheReady()).toBe(ready)
  })
})
