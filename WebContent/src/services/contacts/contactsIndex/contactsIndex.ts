// The server-built index of the user's contacts (contacts.db): one row per
// contact and group of every contacts mailbox, downloaded once, kept in the
// browser database, opened with sql.js and patched with the changes the
// server's search program reports. The contacts store reads it for what
// folder listings do not carry.
import { readonly } from 'vue'
import { getTARNELClient } from '../../core/tarnel'
import { runIndexTask } from '../../core/sqliteIndex/indexTask'
import { OpenIndex, tableSql } from '../../core/sqliteIndex/openIndex'
import { openServerIndex, refreshServerIndex } from '../../core/sqliteIndex/serverIndexFile'
import type { SqlDatabase } from '../../core/sqliteIndex/sqlJs'
import { sinceUidParam } from '../../core/sqliteIndex/mailboxRows'
import { applyContactsUpdate, contactRowsOf, type ContactsIndexRow, type ContactsIndexUpdate } from './contactsIndexRows'

const CONTACTS_INDEX_FILE = 'contacts.db'
export const CONTACTS_REFRESH_DELAY_MS = 2000
export const FETCH_CONTACTS_INDEX_TIMEOUT_MS = 30000
const DEFAULT_LISTING_LIMIT = 5000

const index = new OpenIndex('contacts')

/** True while the index is open. */
export const contactsIndexReady = readonly(index.ready)

/** The state of the index for views and diagnostics. */
export const contactsIndexStatus = readonly(index.status)

const hasContactsTable = (db: SqlDatabase) => tableSql(db, 'contacts') !== null

/** Opens the index from the stored copy, else from a fresh download. */
export async function openContactsIndex(): Promise<boolean> {
  const outcome = await openServerIndex(index, CONTACTS_INDEX_FILE, hasContactsTable)
  if (outcome === 'stored') void refreshContactsIndex()
  if (outcome === 'missing') index.status.error = 'Failed to load contacts index'
  return outcome === 'open' || outcome === 'stored' || outcome === 'downloaded'
}

/** Closes the index and forgets its state, the pending refresh included (the stored copy stays). */
export function closeContactsIndex(): void {
  index.close()
}

/** Asks the search program for the contacts added, changed and deleted since the highest known UIDs. */
function fetchContactsUpdate(sinceUID: string): Promise<ContactsIndexUpdate> {
  return runIndexTask<ContactsIndexUpdate>({
    programName: 'multimailboxsearch',
    param: { sessionid: getTARNELClient().getSessionId(), command: 'fetchContactsIndex', sinceUID },
    payloadType: 'contactsIndexData',
    timeoutMs: FETCH_CONTACTS_INDEX_TIMEOUT_MS,
    timeoutText: 'fetchContactsIndex timeout',
    requireTaskRef: true,
  })
}

/** Brings the open index up to the server's state; every failure (the time-out too) is swallowed. */
export function refreshContactsIndex(): Promise<void> {
  return refreshServerIndex(
    index,
    CONTACTS_INDEX_FILE,
    (db) => {
      const sinceUID = sinceUidParam(db, 'contacts')
      return sinceUID === null ? null : fetchContactsUpdate(sinceUID)
    },
    applyContactsUpdate,
  )
}

/** Runs a refresh once contact writes and folder events have been quiet for a moment. */
export function scheduleContactsIndexRefresh(): void {
  if (!index.db) return
  index.schedule(() => void refreshContactsIndex(), CONTACTS_REFRESH_DELAY_MS)
}

/** The mailbox's contacts and groups by full name; nothing when the index is closed or the query fails. */
export function searchContactsIndex(mailbox: string, limit = DEFAULT_LISTING_LIMIT): ContactsIndexRow[] {
  if (!index.db) return []
  try {
    return contactRowsOf(index.db, mailbox, limit)
  } catch {
    return []
  }
}

export function countContactsIndex(): number {
  return index.count()
}
