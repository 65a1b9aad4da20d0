// Asks a server task program for the changes of an index since the page's
// copy was made.
import { parseJsonOrSelf, reportPayload, runTaskProgram } from '../taskProgram'
import type { TARNELElement } from '../tarnel'

export interface IndexTaskRequest {
  programName: string
  /** The JSON parameter object. */
  param: object
  /** The payload `type` that marks the answer ("indexData", "contactsIndexData", …). */
  payloadType: string
  timeoutMs: number
  timeoutText: string
  /** Only events that name a task (carry a taskRef) count. */
  requireTaskRef?: boolean
}

/**
 * The data of a "reportSearchResult" event whose payload has the given type,
 * when that data is an object; null for any other event.
 */
export function taskEventData(element: TARNELElement, payloadType: string, requireTaskRef = false): object | null {
  if (requireTaskRef && !element.taskRef) return null
  const payload = reportPayload(element)
  if (payload?.type !== payloadType) return null
  const data = parseJsonOrSelf(payload.data)
  return data !== null && typeof data === 'object' ? data : null
}

/** Starts the program and answers the data of its first matching event; fails after the time-out. */
export function runIndexTask<T extends object>(task: IndexTaskRequest): Promise<T> {
  return runTaskProgram<T>({
    programName: task.programName,
    param: task.param,
    answerOf: (element) => {
      const data = taskEventData(element, task.payloadType, task.requireTaskRef)
      return data ? { value: data as T } : undefined
    },
    timeoutMs: task.timeoutMs,
    timeoutText: task.timeoutText,
  })
}
