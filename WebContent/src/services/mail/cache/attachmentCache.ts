// The bytes of attachments the user opened, kept so that they open again
// without the network. File name, type and size are kept encoded beside the
// bytes, under the cache user's key.
import { openCacheDb, requestResult, STORE, transactionDone } from './cacheDb'
import { encryptRecord, getCacheUsername, isCacheEncryptionReady, tryDecryptRecord } from './recordEncoding'

/** Larger attachments are not kept. */
export const MAX_CACHED_ATTACHMENT_BYTES = 10 * 1024 * 1024

interface AttachmentMeta {
  filename: string
  type: string
  size: number
}

interface AttachmentRecord {
  username: string
  folder: string
  uid: string
  partId: string
  encryptedMeta: string
  data: ArrayBuffer
  cachedAt: number
}

export interface CachedAttachment {
  folder: string
  uid: string
  partId: string
  filename: string
  type: string
  data: Blob
  cachedAt: number
  username: string
}

function cacheUser(): string | null {
  return isCacheEncryptionReady() ? getCacheUsername() : null
}

export async function cacheAttachment(folder: string, uid: string, partId: string, filename: string, type: string, bytes: Blob): Promise<void> {
  const user = cacheUser()
  if (user === null || bytes.size > MAX_CACHED_ATTACHMENT_BYTES) return
  try {
    // The bytes are read before the transaction starts: it would commit while the read waits.
    const data = await bytes.arrayBuffer()
    const meta: AttachmentMeta = { filename, type, size: bytes.size }
    const record: AttachmentRecord = { username: user, folder, uid, partId, encryptedMeta: encryptRecord(meta), data, cachedAt: Date.now() }
    const db = await openCacheDb()
    const transaction = db.transaction(STORE.attachments, 'readwrite')
    transaction.objectStore(STORE.attachments).put(record)
    await transactionDone(transaction)
  } catch {
    // a cache that cannot take the attachment only means it loads from the server next time
  }
}

export async function getCachedAttachment(folder: string, uid: string, partId: string): Promise<CachedAttachment | null> {
  const user = cacheUser()
  if (user === null) return null
  let record: AttachmentRecord | undefined
  try {
    const db = await openCacheDb()
    const store = db.transaction(STORE.attachments).objectStore(STORE.attachments)
    record = (await requestResult(store.get([user, folder, uid, partId]))) as AttachmentRecord | undefined
  } catch {
    // an unreadable cache counts as not cached: the attachment loads from the server
    return null
  }
  if (!record) return null
  const meta = tryDecryptRecord<AttachmentMeta>(record.encryptedMeta)
  if (meta === null || typeof meta !== 'object') return null
  return {
    folder,
    uid,
    partId,
    filename: meta.filename,
    type: meta.type,
    data: new Blob([record.data], { type: meta.type }),
    cachedAt: record.cachedAt,
    username: record.username,
  }
}

/** Visits every attachment record of the cache user in one transaction. */
async function eachUserRecord(mode: IDBTransactionMode, visit: (cursor: IDBCursorWithValue) => void): Promise<void> {
  const user = cacheUser()
  if (user === null) return
  const db = await openCacheDb()
  const transaction = db.transaction(STORE.attachments, mode)
  const request = transaction.objectStore(STORE.attachments).index('by_username').openCursor(IDBKeyRange.only(user))
  request.onsuccess = () => {
    const cursor = request.result
    if (!cursor) return
    visit(cursor)
    cursor.continue()
  }
  await transactionDone(transaction)
}

export async function getAttachmentCacheStats(): Promise<{ count: number; totalSize: number }> {
  let count = 0
  let totalSize = 0
  await eachUserRecord('readonly', (cursor) => {
    count += 1
    totalSize += (cursor.value as AttachmentRecord).data?.byteLength ?? 0
  })
  return { count, totalSize }
}

export async function clearAttachmentCache(): Promise<void> {
  await eachUserRecord('readwrite', (cursor) => cursor.delete())
}
