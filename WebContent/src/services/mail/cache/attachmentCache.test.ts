import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { cacheAttachment, clearAttachmentCache, getAttachmentCacheStats, getCachedAttachment, MAX_CACHED_ATTACHMENT_BYTES } from './attachmentCache'
import { deleteCacheDb, openCacheDb, STORE, transactionDone } from './cacheDb'
import { forgetCacheUser, setCacheUsername } from './recordEncoding'

const bytes = (size: number, fill = 7) => new Blob([new Uint8Array(size).fill(fill)], { type: 'application/octet-stream' })

beforeEach(() => setCacheUsername('anna'))

afterEach(async () => {
  forgetCacheUser()
  await deleteCacheDb()
})

describe('the attachment cache', () => {
  it('keeps attachments up to 10 MiB and no larger', async () => {
    await cacheAttachment('INBOX', '1', '2', 'limit.bin', 'application/pdf', bytes(MAX_CACHED_ATTACHMENT_BYTES))
    await cacheAttachment('INBOX', '1', '3', 'over.bin', 'application/pdf', bytes(MAX_CACHED_ATTACHMENT_BYTES + 1))
    const kept = await getCachedAttachment('INBOX', '1', '2')
    expect(kept).toMatchObject({ folder: 'INBOX', uid: '1', partId: '2', filename: 'limit.bin', type: 'application/pdf', username: 'anna' })
    expect(kept?.data.size).toBe(MAX_CACHED_ATTACHMENT_BYTES)
    expect(kept?.data.type).toBe('application/pdf')
    expect(await getCachedAttachment('INBOX', '1', '3')).toBeNull()
  })

  it('keeps the later of two copies of one part, with its bytes', async () => {
    await cacheAttachment('INBOX', '1', '2', 'a.txt', 'text/plain', new Blob(['first']))
    await cacheAttachment('INBOX', '1', '2', 'b.txt', 'text/plain', new Blob(['second']))
    const kept = await getCachedAttachment('INBOX', '1', '2')
    expect(kept?.filename).toBe('b.txt')
    expect(await kept?.data.text()).toBe('second')
    expect(await getAttachmentCacheStats()).toEqual({ count: 1, totalSize: 6 })
  })

  it('keeps the file name out of the clear', async () => {
    await cacheAttachment('INBOX', '1', '2', 'salary-2026.pdf', 'application/pdf', new Blob(['x']))
    const db = await openCacheDb()
    const transaction = db.transaction(STORE.attachments)
    const all = transaction.objectStore(STORE.attachments).getAll()
    await transactionDone(transaction)
    expect(JSON.stringify(all.result)).not.toContain('salary-2026')
  })

  it('counts and clears only the cache user’s attachments', async () => {
    await cacheAttachment('INBOX', '1', '2', 'a', 'text/plain', bytes(10))
    await cacheAttachment('Sent', '4', '2', 'b', 'text/plain', bytes(5))
    setCacheUsername('bert')
    await cacheAttachment('INBOX', '1', '2', 'c', 'text/plain', bytes(100))
    setCacheUsername('anna')
    expect(await getAttachmentCacheStats()).toEqual({ count: 2, totalSize: 15 })
    await clearAttachmentCache()
    expect(await getAttachmentCacheStats()).toEqual({ count: 0, totalSize: 0 })
    setCacheUsername('bert')
    expect(await getAttachmentCacheStats()).toEqual({ count: 1, totalSize: 100 })
  })

  it('does nothing without a cache user, and reads an undecodable record as not cached', async () => {
    forgetCacheUser()
    await cacheAttachment('INBOX', '1', '2', 'a', 'text/plain', bytes(3))
    expect(await getCachedAttachment('INBOX', '1', '2')).toBeNull()
    expect(await getAttachmentCacheStats()).toEqual({ count: 0, totalSize: 0 })
    setCacheUsername('anna')
    expect(await getAttachmentCacheStats()).toEqual({ count: 0, totalSize: 0 })
    const db = await openCacheDb()
    const transaction = db.transaction(STORE.attachments, 'readwrite')
    transaction
      .objectStore(STORE.attachments)
      .put({ username: 'anna', folder: 'INBOX', uid: '1', partId: '2', encryptedMeta: '%%', data: new ArrayBuffer(1), cachedAt: 1 })
    await transactionDone(transaction)
    expect(await getCachedAttachment('INBOX', '1', '2')).toBeNull()
  })
})
