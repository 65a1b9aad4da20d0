// Server task programs answer through asynchronous task events, so the page
// listens before it starts the task, takes the first event the caller
// recognises as its answer, and gives up after a time-out.
import { getTARNELClient, xmlEscape, type TARNELElement } from './tarnel'

export interface TaskProgramRun<T> {
  programName: string
  /** The JSON parameter object, sent XML-escaped inside the task's <param> element. */
  param: object
  /** The answer an event carries for this run, or undefined for any other event. */
  answerOf: (element: TARNELElement) => { value: T } | undefined
  timeoutMs: number
  timeoutText: string
}

/** The JSON a text holds; a text that is no JSON stays as it is, a value that is no text too. */
export function parseJsonOrSelf(text: unknown): unknown {
  if (typeof text !== 'string') return text
  try {
    return JSON.parse(text)
  } catch {
    return text
  }
}

/** The payload of a "reportSearchResult" event (its text, else its data attribute) when it is an object. */
export function reportPayload(element: TARNELElement): Record<string, unknown> | undefined {
  if (element.eventName !== 'reportSearchResult') return undefined
  const payload = parseJsonOrSelf(element._text || element.data)
  return payload !== null && typeof payload === 'object' ? (payload as Record<string, unknown>) : undefined
}

/** Starts the program and answers the first answer its events carry; fails after the time-out. */
export function runTaskProgram<T>(run: TaskProgramRun<T>): Promise<T> {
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
      const answer = run.answerOf(element)
      if (answer) finish(() => resolve(answer.value))
    })
    const timer = setTimeout(() => finish(() => reject(new Error(run.timeoutText))), run.timeoutMs)
    const body = '<param>' + xmlEscape(JSON.stringify(run.param)) + '</param>'
    // A refused start means no answer will come; waiting out the time-out would gain nothing.
    client.request('taskStart', { programName: run.programName, body }).catch((failure: unknown) => finish(() => reject(failure)))
  })
}
