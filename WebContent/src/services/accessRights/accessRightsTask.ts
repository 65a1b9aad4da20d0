// The server task program "accessrights" answers one command per start with
// an asynchronous task event, so the page listens before it starts the task and
// waits at most 30 seconds for the answer naming its command.
import { getTARNELClient, xmlEscape, type TARNELElement } from '../tarnel'

const PROGRAM = 'accessrights'
const ANSWER_TYPE = 'accessRightsData'
export const ACCESS_RIGHTS_TIMEOUT_MS = 30000

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string') return text
  try {
    return JSON.parse(text)
  } catch {
    return text
  }
}

interface AnswerPayload {
  type?: unknown
  command?: unknown
  data?: unknown
}

/** The answer's data when the event is this command's answer; undefined for any other event. */
function answerFor(element: TARNELElement, command: string): { data: unknown } | undefined {
  if (element.eventName !== 'reportSearchResult') return undefined
  const payload = parseJson(element._text || element.data) as AnswerPayload | undefined
  if (payload === null || typeof payload !== 'object') return undefined
  if (payload.type !== ANSWER_TYPE || payload.command !== command) return undefined
  return { data: parseJson(payload.data) }
}

// Answers name only their command, so two runs of one command at once could
// each take the other's answer (one grantor's sent-box check for another's).
// Runs of the same command therefore go one after the other.
const runningByCommand = new Map<string, Promise<unknown>>()

/** Runs one command of the program and answers its `data`. */
export function runAccessRightsCommand(command: string, fields: Record<string, unknown> = {}): Promise<unknown> {
  const before = runningByCommand.get(command) ?? Promise.resolve()
  const run = before.catch(() => undefined).then(() => runOnce(command, fields))
  runningByCommand.set(command, run)
  const forget = () => {
    if (runningByCommand.get(command) === run) runningByCommand.delete(command)
  }
  run.then(forget, forget)
  return run
}

function runOnce(command: string, fields: Record<string, unknown>): Promise<unknown> {
  const client = getTARNELClient()
  // No field may stand in for the session or the command.
  const own = Object.entries(fields).filter(([name]) => name !== 'sessionid' && name !== 'command')
  const param = { sessionid: client.getSessionId(), command, ...Object.fromEntries(own) }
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
      const answer = answerFor(element, command)
      if (answer) finish(() => resolve(answer.data))
    })
    const timer = setTimeout(() => finish(() => reject(new Error(command + ' timeout (30s)'))), ACCESS_RIGHTS_TIMEOUT_MS)
    const body = '<param>' + xmlEscape(JSON.stringify(param)) + '</param>'
    client.request('taskStart', { programName: PROGRAM, body }).catch((failure: unknown) => finish(() => reject(failure)))
  })
}
