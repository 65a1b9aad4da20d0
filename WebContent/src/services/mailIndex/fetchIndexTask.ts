// Asks the server's search program for the index rows added and removed since
// the page's copy was made. The answer comes as an asynchronous task event, so
// the page listens before it starts the task.
import { getTARNELClient, xmlEscape, type TARNELElement } from '../tarnel'
import type { FetchIndexParam, IndexUpdate } from './indexUpdate'

export const FETCH_INDEX_TIMEOUT_MS = 30000

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string') return text
  try {
    return JSON.parse(text)
  } catch {
    return undefined
  }
}

/** The update carried by a "reportSearchResult" event of type "indexData", else null. */
export function indexDataOf(element: TARNELElement): IndexUpdate | null {
  if (element.eventName !== 'reportSearchResult') return null
  const payload = parseJson(element._text || element.data) as { type?: unknown; data?: unknown } | undefined
  if (payload?.type !== 'indexData') return null
  const data = parseJson(payload.data)
  return data !== null && typeof data === 'object' ? (data as IndexUpdate) : null
}

export function fetchIndexUpdate(param: FetchIndexParam): Promise<IndexUpdate> {
  const client = getTARNELClient()
  return new Promise((resolve, reject) => {
    let settled = false
    const finish = (settle: () => void) => {
      if (settled) return
      settled = true
      clearTimeout(timer)
      unsubscribe()
      settle()
    }
    const unsubscribe = client.onAsync('taskEvent', (element) => {
      const update = indexDataOf(element)
      if (update) finish(() => resolve(update))
    })
    const timer = setTimeout(() => finish(() => reject(new Error('fetchIndex timeout'))), FETCH_INDEX_TIMEOUT_MS)
    const body = '<param>' + xmlEscape(JSON.stringify(param)) + '</param>'
    // A refused start means no answer will come; waiting out the time-out would gain nothing.
    client.request('taskStart', { programName: 'multimailboxsearch', body }).catch((failure: unknown) => finish(() => reject(failure)))
  })
}
