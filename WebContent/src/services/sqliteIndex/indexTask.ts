// Asks a server task program for the changes of an index since the page's
// copy was made. The answer comes as an asynchronous task event, so the page
// listens before it starts the task.
import { getTARNELClient, xmlEscape, type TARNELElement } from '../tarnel'

export interface IndexTaskRequest {
  programName: string
  /** The JSON parameter object, sent XML-escaped inside the task's <param> element. */
  param: object
  /** The payload `type` that marks the answer ("indexData", "contactsIndexData", …). */
  payloadType: string
  timeoutMs: number
  timeoutText: string
  /** Only events that name a task (carry a taskRef) count. */
  requireTaskRef?: boolean
}

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string') return text
  try {
    return JSON.parse(text)
  } catch {
    return undefined
  }
}

/**
 * The data of a "reportSearchResult" event whose payload (the element's text,
 * else its data attribute) has the given type; null for any other event.
 */
export function taskEventData(element: TARNELElement, payloadType: string, requireTaskRef = false): object | null {
  if (element.eventName !== 'reportSearchResult') return null
  if (requireTaskRef && !element.taskRef) return null
  const payload = parseJson(element._text || element.data) as { type?: unknown; data?: unknown } | undefined
  if (payload?.type !== payloadType) return null
  const data = parseJson(payload.data)
  return data !== null && typeof data === 'object' ? data : null
}

/** Starts the program and answers the data of its first matching event; fails after the time-out. */
export function runIndexTask<T extends object>(task: IndexTaskRequest): Promise<T> {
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
      const data = taskEventData(element, task.payloadType, task.requireTaskRef)
      if (data) finish(() => resolve(data as T))
    })
    const timer = setTimeout(() => finish(() => reject(new Error(task.timeoutText))), task.timeoutMs)
    const body = '<param>' + xmlEscape(JSON.stringify(task.param)) + '</param>'
    // A refused start means no answer will come; waiting out the time-out would gain nothing.
    client.request('taskStart', { programName: task.programName, body }).catch((failure: unknown) => finish(() => reject(failure)))
  })
}
