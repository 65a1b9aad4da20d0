// Asks the server's search program for the mail index rows added and removed
// since the page's copy was made.
import { runIndexTask } from '../../core/sqliteIndex/indexTask'
import type { FetchIndexParam, IndexUpdate } from './indexUpdate'

export const FETCH_INDEX_TIMEOUT_MS = 30000

export function fetchIndexUpdate(param: FetchIndexParam): Promise<IndexUpdate> {
  return runIndexTask<IndexUpdate>({
    programName: 'multimailboxsearch',
    param,
    payloadType: 'indexData',
    timeoutMs: FETCH_INDEX_TIMEOUT_MS,
    timeoutText: 'fetchIndex timeout',
  })
}
