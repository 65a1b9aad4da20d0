// The open mail index and what its searches leave behind, shared by the
// module that opens and refreshes it and the module that searches it.
import { ref } from 'vue'
import type { SqlDatabase } from '../sqliteIndex/sqlJs'

/** True while the index is open. */
export const mailIndexReady = ref(false)

export const indexState = {
  db: null as SqlDatabase | null,
  loading: false,
  error: '',
  lastRefresh: 0,
  rowCount: 0,
  /** Counts closes, so work that awaited across one sees that its database is gone. */
  generation: 0,
  /** The last content search's matches: mailbox + ":" + UID → attachment file names. */
  contentMatches: new Map<string, string[]>(),
}

export function setIndexDatabase(db: SqlDatabase | null): void {
  indexState.db = db
  mailIndexReady.value = db !== null
}
