// Flag changes of the stored index entries (store "emailIndex"), and copying
// an entry's flags back into the lists on screen after the mail store flagged
// or labelled a message. Entries are keyed by folder and UID alone, so each
// one names its user and only the cache user's own entries are read or changed.
import { openCacheDb, requestResult, STORE, transactionDone } from './cacheDb'
import { encryptRecord, getCacheUsername, tryDecryptRecord } from './recordEncoding'

/** Flags that carry a state of their own and are never shown as labels. */
export const SYSTEM_FLAGS: ReadonlySet<string> = new Set([
  'Seen',
  'Flagged',
  'Answered',
  'Redirected',
  'Draft',
  'Deleted',
  'Junk',
  'Recent',
  'MDNSent',
  'RECALL',
  '$HasAttachment',
  'Attachment',
  '$Attachment',
])

export function isLabelFlag(flag: string): boolean {
  return !SYSTEM_FLAGS.has(flag) && !flag.startsWith('-')
}

interface IndexRow {
  id: string
  username: string
  flags?: string[]
  read?: boolean
  flagged?: boolean
  labels?: string[]
  [field: string]: unknown
}

export interface IndexEntryFlags {
  flags: string[]
  read: boolean
  flagged: boolean
  labels: string[]
}

/** A row on screen whose flags follow the stored entry. */
export interface FlaggedRow {
  uid: string
  flags?: string[]
  read?: boolean
  flagged?: boolean
}

export interface FlaggedSearchRow extends FlaggedRow {
  mailbox: string
}

function entryId(folder: string, uid: string): string {
  return folder + ':' + uid
}

function withFlags(row: IndexRow, flags: readonly string[]): IndexRow {
  const has = (flag: string) => flags.includes(flag)
  return {
    ...row,
    flags: [...flags],
    read: has('Seen'),
    flagged: has('Flagged'),
    answered: has('Answered'),
    forwarded: has('Redirected'),
    draft: has('Draft'),
    junk: has('Junk'),
    deleted: has('Deleted'),
    labels: flags.filter(isLabelFlag).map((label) => encryptRecord(label)),
  }
}

/** Replaces the entry's flags and what follows from them; true when the entry was updated. */
export async function dbUpdateFlags(folder: string, uid: string, flags: readonly string[]): Promise<boolean> {
  const user = getCacheUsername()
  if (!user) return false
  try {
    const db = await openCacheDb()
    const transaction = db.transaction(STORE.emailIndex, 'readwrite')
    const store = transaction.objectStore(STORE.emailIndex)
    const read = store.get(entryId(folder, uid))
    let updated = false
    read.onsuccess = () => {
      const row = read.result as IndexRow | undefined
      if (!row || row.username !== user) return
      store.put(withFlags(row, flags))
      updated = true
    }
    await transactionDone(transaction)
    return updated
  } catch {
    return false
  }
}

/** The cache user's entry's flags with its labels decoded, or null. */
export async function dbGetEmail(folder: string, uid: string): Promise<IndexEntryFlags | null> {
  const user = getCacheUsername()
  if (!user) return null
  let row: IndexRow | undefined
  try {
    const db = await openCacheDb()
    row = (await requestResult(db.transaction(STORE.emailIndex).objectStore(STORE.emailIndex).get(entryId(folder, uid)))) as IndexRow | undefined
  } catch {
    return null
  }
  if (!row || row.username !== user) return null
  const labels: string[] = []
  for (const encoded of row.labels ?? []) {
    const label = tryDecryptRecord<unknown>(encoded)
    if (typeof label === 'string') labels.push(label)
  }
  return { flags: [...(row.flags ?? [])], read: Boolean(row.read), flagged: Boolean(row.flagged), labels }
}

function copyFlags(target: FlaggedRow, entry: IndexEntryFlags): void {
  target.flags = [...entry.flags]
  target.read = entry.read
  target.flagged = entry.flagged
}

/** Copies the stored entry's flags into the shown row with that UID and the search result in that mailbox. */
export async function dbRefreshEmailInUI(folder: string, uid: string, shown: FlaggedRow[], searchResults?: FlaggedSearchRow[]): Promise<void> {
  const entry = await dbGetEmail(folder, uid)
  if (!entry) return
  const row = shown.find((candidate) => candidate.uid === uid)
  if (row) copyFlags(row, entry)
  const result = searchResults?.find((candidate) => candidate.uid === uid && candidate.mailbox === folder)
  if (result) copyFlags(result, entry)
}
