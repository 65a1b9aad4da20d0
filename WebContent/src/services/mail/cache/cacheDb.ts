// The offline cache database "tervalo-cache": its stores and indexes, the one
// shared connection, and the promise forms of requests and transactions.
//
// Every key begins with the cache user, so one database holds the caches of
// several users side by side and each login sees only its own records.

export const CACHE_DB_NAME = 'tervalo-cache'
export const CACHE_DB_VERSION = 3
const OPEN_TIMEOUT_MS = 5000

export const STORE = {
  emails: 'emails',
  emailContent: 'emailContent',
  folderMeta: 'folderMeta',
  attachments: 'attachments',
  offlineQueue: 'offlineQueue',
  emailIndex: 'emailIndex',
} as const

export type StoreName = (typeof STORE)[keyof typeof STORE]

export const ALL_STORES: StoreName[] = Object.values(STORE)

interface IndexSpec {
  name: string
  keyPath: string | string[]
  unique?: boolean
}

interface StoreSpec {
  keyPath: string | string[]
  indexes: IndexSpec[]
}

const BY_USERNAME: IndexSpec = { name: 'by_username', keyPath: 'username' }
const FOLDER_KEY = ['username', 'folder']

function folderIndex(name: string, field: string): IndexSpec {
  return { name, keyPath: [...FOLDER_KEY, field] }
}

const SCHEMA: Record<StoreName, StoreSpec> = {
  emails: {
    keyPath: ['username', 'folder', 'uid'],
    indexes: [{ name: 'by_folder', keyPath: FOLDER_KEY }, folderIndex('by_date', 'date'), BY_USERNAME],
  },
  emailContent: { keyPath: ['username', 'folder', 'uid'], indexes: [BY_USERNAME] },
  folderMeta: { keyPath: ['username', 'folder'], indexes: [BY_USERNAME] },
  attachments: { keyPath: ['username', 'folder', 'uid', 'partId'], indexes: [BY_USERNAME] },
  offlineQueue: { keyPath: 'id', indexes: [BY_USERNAME, { name: 'by_created', keyPath: 'createdAt' }] },
  emailIndex: {
    keyPath: 'id',
    indexes: [
      BY_USERNAME,
      { name: 'by_folder', keyPath: FOLDER_KEY },
      { ...folderIndex('by_uid', 'uid'), unique: true },
      folderIndex('by_date', 'date'),
      folderIndex('by_from', 'fromEmail'),
      folderIndex('by_subject', 'subjectLower'),
      folderIndex('by_size', 'size'),
      folderIndex('by_read', 'read'),
      folderIndex('by_flagged', 'flagged'),
      folderIndex('by_hasAttachment', 'hasAttachment'),
      { name: 'by_fromEmail', keyPath: ['username', 'fromEmail'] },
      { name: 'by_subjectLower', keyPath: ['username', 'subjectLower'] },
      { name: 'all_by_date', keyPath: ['username', 'date'] },
    ],
  },
}

/** A store that an older version left behind. */
const RETIRED_STORES = ['searchIndex']

function upgrade(db: IDBDatabase, transaction: IDBTransaction): void {
  for (const name of RETIRED_STORES) {
    if (db.objectStoreNames.contains(name)) db.deleteObjectStore(name)
  }
  for (const name of ALL_STORES) {
    const spec = SCHEMA[name]
    if (!db.objectStoreNames.contains(name)) {
      const store = db.createObjectStore(name, { keyPath: spec.keyPath })
      for (const index of spec.indexes) store.createIndex(index.name, index.keyPath, { unique: index.unique ?? false })
      continue
    }
    // An existing index store is left as an older version built it.
    if (name === STORE.emailIndex) continue
    const store = transaction.objectStore(name)
    if (!store.indexNames.contains(BY_USERNAME.name)) store.createIndex(BY_USERNAME.name, BY_USERNAME.keyPath, { unique: false })
  }
}

let connection: IDBDatabase | null = null
let opening: Promise<IDBDatabase> | null = null

function adopt(db: IDBDatabase): IDBDatabase {
  const forget = () => {
    if (connection === db) connection = null
  }
  db.onclose = forget
  // Another page wants to upgrade or delete the database: step aside instead of blocking it.
  db.onversionchange = () => {
    db.close()
    forget()
  }
  connection = db
  return db
}

function openOnce(): Promise<IDBDatabase> {
  return new Promise<IDBDatabase>((resolve, reject) => {
    let settled = false
    const timer = setTimeout(() => {
      settled = true
      reject(new Error('IndexedDB open timed out'))
    }, OPEN_TIMEOUT_MS)
    let request: IDBOpenDBRequest
    try {
      request = indexedDB.open(CACHE_DB_NAME, CACHE_DB_VERSION)
    } catch (failure) {
      clearTimeout(timer)
      reject(failure)
      return
    }
    request.onupgradeneeded = () => {
      if (request.transaction) upgrade(request.result, request.transaction)
    }
    request.onsuccess = () => {
      clearTimeout(timer)
      // An open that finishes after its time-out is closed, so it cannot block a later upgrade.
      if (settled) request.result.close()
      else resolve(adopt(request.result))
      settled = true
    }
    request.onerror = () => {
      clearTimeout(timer)
      if (!settled) reject(request.error ?? new Error('IndexedDB open failed'))
      settled = true
    }
  })
}

/** The open connection, opening the database when needed; concurrent callers share one open. */
export function openCacheDb(): Promise<IDBDatabase> {
  if (connection) return Promise.resolve(connection)
  if (!opening) {
    opening = openOnce().finally(() => {
      opening = null
    })
  }
  return opening
}

export const getCacheDb = openCacheDb

/** Settles with the request's result, or fails with its error. */
export function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error ?? new Error('Request failed'))
  })
}

/** Settles when the transaction completes, or fails with its error ("Transaction aborted" when it has none). */
export function transactionDone(transaction: IDBTransaction): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    transaction.oncomplete = () => resolve()
    // A failed request reaches the transaction first; its own error is set only when the abort follows.
    transaction.onerror = (event) => reject((event.target as IDBRequest | null)?.error ?? transaction.error ?? new Error('Transaction aborted'))
    transaction.onabort = () => reject(transaction.error ?? new Error('Transaction aborted'))
  })
}

/** The key range of every record whose key begins with the given parts. */
export function keyPrefix(...parts: string[]): IDBKeyRange {
  // An empty array sorts after every text, so it closes the range above any further key part.
  return IDBKeyRange.bound(parts, [...parts, []])
}

export async function clearCacheDb(): Promise<void> {
  const db = await openCacheDb()
  const transaction = db.transaction(ALL_STORES, 'readwrite')
  for (const name of ALL_STORES) transaction.objectStore(name).clear()
  await transactionDone(transaction)
}

export async function deleteCacheDb(): Promise<void> {
  connection?.close()
  connection = null
  await requestResult(indexedDB.deleteDatabase(CACHE_DB_NAME) as IDBRequest<unknown>)
}
