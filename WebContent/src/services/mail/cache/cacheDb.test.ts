import 'fake-indexeddb/auto'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { ALL_STORES, CACHE_DB_NAME, clearCacheDb, deleteCacheDb, openCacheDb, requestResult, STORE, transactionDone } from './cacheDb'

afterEach(async () => {
  vi.useRealTimers()
  await deleteCacheDb()
})

/** Builds the database as the previous version left it: version 2 with its search store and without user indexes. */
async function versionTwoDatabase(): Promise<void> {
  const request = indexedDB.open(CACHE_DB_NAME, 2)
  request.onupgradeneeded = () => {
    const db = request.result
    db.createObjectStore('emails', { keyPath: ['username', 'folder', 'uid'] })
    db.createObjectStore('searchIndex', { keyPath: 'id' })
    const index = db.createObjectStore('emailIndex', { keyPath: 'id' })
    index.createIndex('by_folder', ['username', 'folder'])
  }
  const db = await requestResult(request)
  const transaction = db.transaction(['emails', 'searchIndex'], 'readwrite')
  transaction.objectStore('emails').put({ username: 'anna', folder: 'INBOX', uid: '7', encryptedData: 'e30=', cachedAt: 1 })
  transaction.objectStore('searchIndex').put({ id: 'x' })
  await transactionDone(transaction)
  db.close()
}

describe('the offline cache database', () => {
  it('creates every store with its indexes, and concurrent callers share one open', async () => {
    const [first, second] = await Promise.all([openCacheDb(), openCacheDb()])
    expect(first).toBe(second)
    expect(first.version).toBe(3)
    expect([...first.objectStoreNames].sort()).toEqual([...ALL_STORES].sort())
    const tx = first.transaction(ALL_STORES)
    expect([...tx.objectStore(STORE.emails).indexNames].sort()).toEqual(['by_date', 'by_folder', 'by_username'])
    expect(tx.objectStore(STORE.emailIndex).index('by_uid').unique).toBe(true)
    expect(tx.objectStore(STORE.emailIndex).indexNames).toHaveLength(13)
    expect([...tx.objectStore(STORE.offlineQueue).indexNames].sort()).toEqual(['by_created', 'by_username'])
  })

  it('upgrades version 2: drops the search store, keeps records, adds user indexes but leaves the index store as it was', async () => {
    await versionTwoDatabase()
    const db = await openCacheDb()
    expect(db.objectStoreNames.contains('searchIndex')).toBe(false)
    const tx = db.transaction([STORE.emails, STORE.emailIndex])
    expect(await requestResult(tx.objectStore(STORE.emails).index('by_username').count('anna'))).toBe(1)
    expect([...tx.objectStore(STORE.emails).indexNames]).toEqual(['by_username'])
    expect([...tx.objectStore(STORE.emailIndex).indexNames]).toEqual(['by_folder'])
  })

  it('fails after 5000 ms when the browser never answers the open, and opens on the next call', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const open = vi.spyOn(indexedDB, 'open').mockImplementationOnce(() => ({}) as IDBOpenDBRequest)
    const blocked = openCacheDb()
    const failure = expect(blocked).rejects.toThrow('IndexedDB open timed out')
    await vi.advanceTimersByTimeAsync(5000)
    await failure
    vi.useRealTimers()
    expect((await openCacheDb()).version).toBe(3)
    expect(open).toHaveBeenCalledTimes(2)
  })

  it('forgets a connection that another page asked to give way, and opens again', async () => {
    const db = await openCacheDb()
    db.onversionchange?.(new Event('versionchange') as IDBVersionChangeEvent)
    const again = await openCacheDb()
    expect(again).not.toBe(db)
  })

  it('empties every store', async () => {
    const db = await openCacheDb()
    const tx = db.transaction([STORE.emails, STORE.attachments], 'readwrite')
    tx.objectStore(STORE.emails).put({ username: 'a', folder: 'f', uid: '1' })
    tx.objectStore(STORE.attachments).put({ username: 'a', folder: 'f', uid: '1', partId: '2' })
    await transactionDone(tx)
    await clearCacheDb()
    const read = db.transaction([STORE.emails, STORE.attachments])
    expect(await requestResult(read.objectStore(STORE.emails).count())).toBe(0)
    expect(await requestResult(read.objectStore(STORE.attachments).count())).toBe(0)
  })

  it('reports a failed write with the transaction error', async () => {
    const db = await openCacheDb()
    const tx = db.transaction(STORE.emails, 'readwrite')
    tx.objectStore(STORE.emails).add({ username: 'a', folder: 'f', uid: '1' })
    tx.objectStore(STORE.emails).add({ username: 'a', folder: 'f', uid: '1' })
    await expect(transactionDone(tx)).rejects.toMatchObject({ name: 'ConstraintError' })
  })
})
