// The server-built full-text index of the user's mail (mail.db): downloaded
// once, kept in the browser database, opened with sql.js and kept current
// with the changes the server's search program reports.
import { getTARNELClient } from '../../core/tarnel'
import { deleteIndexFileDatabase } from '../../core/sqliteIndex/indexFileStore'
import { firstValue } from '../../core/sqliteIndex/openIndex'
import { downloadPrivateJson, openServerIndex, refreshServerIndex, saveIndexCopy } from '../../core/sqliteIndex/serverIndexFile'
import type { SqlDatabase } from '../../core/sqliteIndex/sqlJs'
import { fetchIndexUpdate } from './fetchIndexTask'
import { applyIndexUpdate, deleteMessageRows, fetchIndexParam, type FetchIndexParam, type IndexUpdate } from './indexUpdate'
import { contentSearch, indexState, MAIL_INDEX_FILE, mailIndexReady } from './mailIndexState'

export { mailIndexReady }

/** How long after the last mailbox change the index asks for the server's changes. */
export const REFRESH_DELAY_MS = 2000

/** The check's verdict, a check whose own query fails counting as passed. */
function passes(check: () => boolean): boolean {
  try {
    return check()
  } catch {
    return true
  }
}

/** Whether a stored copy has the shape this page reads; an older server's copy does not. */
function storedCopyUsable(db: SqlDatabase): boolean {
  return (
    passes(() => Number(firstValue(db, 'SELECT COUNT(*) FROM mail WHERE mailbox IS NULL')) === 0) &&
    passes(() => {
      const flags = firstValue(db, "SELECT flags FROM mail WHERE flags != '' LIMIT 1")
      if (flags === undefined) return true
      const text = String(flags)
      return !(text.length >= 20 && !text.includes(' ') && text.includes('_'))
    }) &&
    passes(() => String(firstValue(db, "SELECT sql FROM sqlite_master WHERE name='mail'") ?? '').includes('size')) &&
    passes(() => {
      const sql = firstValue(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='attachments'")
      return sql !== undefined && String(sql).toLowerCase().includes('content')
    })
  )
}

/** Opens the index from the stored copy, else from a fresh download. */
export async function openMailIndex(): Promise<boolean> {
  const outcome = await openServerIndex(indexState, MAIL_INDEX_FILE, storedCopyUsable)
  if (outcome === 'stored') void refreshMailIndex()
  if (outcome === 'missing') indexState.status.error = 'Failed to load index'
  return outcome === 'open' || outcome === 'stored' || outcome === 'downloaded'
}

/** Closes the index and forgets everything about it (the stored copy stays). */
export function closeMailIndex(): void {
  indexState.close()
  contentSearch.matches = new Map()
}

export async function deleteMailIndexDb(): Promise<void> {
  closeMailIndex()
  await deleteIndexFileDatabase()
}

/** The rows added in a separate file that the update names, or undefined when it cannot be read. */
async function readAddedFile(addedFile: string): Promise<IndexUpdate['added']> {
  const parsed = (await downloadPrivateJson(addedFile)) as { added?: IndexUpdate['added'] } | null | undefined
  if (parsed === undefined) return undefined
  return parsed?.added ?? {}
}

/** The server's changes since the copy was made, the rows of a separate file fetched in. */
async function fetchChanges(param: FetchIndexParam): Promise<IndexUpdate> {
  const update = await fetchIndexUpdate(param)
  if (update.added || typeof update.addedFile !== 'string') return update
  return { ...update, added: await readAddedFile(update.addedFile) }
}

/** Brings the open index up to the server's state; every failure is swallowed. */
export function refreshMailIndex(): Promise<void> {
  return refreshServerIndex(
    indexState,
    MAIL_INDEX_FILE,
    (db) => {
      const param = fetchIndexParam(db, getTARNELClient().getSessionId())
      return param && fetchChanges(param)
    },
    (db, update) => applyIndexUpdate(db, update.added, update.deleted),
  )
}

/** Runs a refresh once mailbox changes have been quiet for a moment. */
export function scheduleMailIndexRefresh(): void {
  if (!indexState.db) return
  indexState.schedule(() => void refreshMailIndex(), REFRESH_DELAY_MS)
}

/** Removes one message's rows and saves the copy in the background. */
export function removeFromMailIndex(mailbox: string, uid: string | number): void {
  const db = indexState.db
  const number = Number(uid)
  if (!db || !Number.isSafeInteger(number)) return
  try {
    if (!deleteMessageRows(db, mailbox, number)) return
    indexState.recount()
    void saveIndexCopy(MAIL_INDEX_FILE, db)
  } catch {
    // the row stays until the next refresh reports the removal
  }
}

export function countMailIndex(): number {
  return indexState.count()
}

export interface MailIndexStatus {
  ready: boolean
  loading: boolean
  error: string
  lastRefresh: number
  rowCount: number
}

export function getMailIndexStatus(): MailIndexStatus {
  return { ready: mailIndexReady.value, ...indexState.status }
}
