// The open mail index and what its searches leave behind, shared by the
// module that opens and refreshes it and the module that searches it.
import { OpenIndex } from '../../core/sqliteIndex/openIndex'
import type { SqlDatabase } from '../../core/sqliteIndex/sqlJs'

export const MAIL_INDEX_FILE = 'mail.db'

export const indexState = new OpenIndex('mail')

/** True while the index is open. */
export const mailIndexReady = indexState.ready

/** The last content search's matches: mailbox + ":" + UID → attachment file names. */
export const contentSearch = { matches: new Map<string, string[]>() }

/** Takes `db` as the open index, or closes it for null. */
export function setIndexDatabase(db: SqlDatabase | null): void {
  if (db) indexState.adopt(db)
  else indexState.close()
}
