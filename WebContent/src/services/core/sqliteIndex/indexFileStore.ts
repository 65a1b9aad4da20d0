// The browser database "tervalo-sqliteindex": the downloaded SQLite indexes
// (mail, contacts, files), one record per file and user.
export const SQLITE_INDEX_DB_NAME = 'tervalo-sqliteindex'
const SQLITE_INDEX_DB_VERSION = 1
const STORE = 'databases'

interface IndexFileRecord {
  key: string
  data: Uint8Array
  timestamp: number
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result)
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'))
  })
}

function openDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(SQLITE_INDEX_DB_NAME, SQLITE_INDEX_DB_VERSION)
    open.onupgradeneeded = () => {
      if (!open.result.objectStoreNames.contains(STORE)) open.result.createObjectStore(STORE, { keyPath: 'key' })
    }
    open.onsuccess = () => resolve(open.result)
    open.onerror = () => reject(open.error ?? new Error('IndexedDB open failed'))
    open.onblocked = () => reject(new Error('IndexedDB open blocked'))
  })
}

// Each operation opens and closes its own connection, so deleting the database
// is never held up by one left open.
async function withStore<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await openDatabase()
  try {
    const transaction = db.transaction(STORE, mode)
    const result = await request(work(transaction.objectStore(STORE)))
    await new Promise<void>((resolve, reject) => {
      transaction.oncomplete = () => resolve()
      transaction.onerror = () => reject(transaction.error ?? new Error('IndexedDB transaction failed'))
      transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB transaction aborted'))
    })
    return result
  } finally {
    db.close()
  }
}

/** The stored bytes under `key`, or null when there are none. */
export async function readIndexFile(key: string): Promise<Uint8Array | null> {
  const record = (await withStore('readonly', (store) => store.get(key))) as IndexFileRecord | undefined
  if (!record?.data) return null
  const data: unknown = record.data
  if (data instanceof Uint8Array) return data
  if (data instanceof ArrayBuffer) return new Uint8Array(data)
  return null
}

export async function writeIndexFile(key: string, data: Uint8Array): Promise<void> {
  const record: IndexFileRecord = { key, data, timestamp: Date.now() }
  await withStore('readwrite', (store) => store.put(record))
}

export function deleteIndexFileDatabase(): Promise<void> {
  return new Promise((resolve, reject) => {
    const deletion = indexedDB.deleteDatabase(SQLITE_INDEX_DB_NAME)
    deletion.onsuccess = () => resolve()
    deletion.onerror = () => reject(deletion.error ?? new Error('IndexedDB delete failed'))
  })
}
