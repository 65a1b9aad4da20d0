// The server task program "accessrights" answers one command per start with
// an asynchronous task event, so the page listens before it starts the task and
// waits at most 30 seconds for the answer naming its command.
import { getTARNELClient } from '../../core/tarnel'
import { parseJsonOrSelf, reportPayload, runTaskProgram } from '../../core/taskProgram'

const PROGRAM = 'accessrights'
const ANSWER_TYPE = 'accessRightsData'
export const ACCESS_RIGHTS_TIMEOUT_MS = 30000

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
  // No field may stand in for the session or the command.
  const own = Object.entries(fields).filter(([name]) => name !== 'sessionid' && name !== 'command')
  return runTaskProgram<unknown>({
    programName: PROGRAM,
    param: { sessionid: getTARNELClient().getSessionId(), command, ...Object.fromEntries(own) },
    answerOf: (element) => {
      const payload = reportPayload(element)
      if (payload?.type !== ANSWER_TYPE || payload.command !== command) return undefined
      return { value: parseJsonOrSelf(payload.data) }
    },
    timeoutMs: ACCESS_RIGHTS_TIMEOUT_MS,
    timeoutText: command + ' timeout (30s)',
  })
}
