// Server-side task programs started by the client. Only programs the test
// installed start; the search program reports through an asynchronous event,
// and answers its "fetchIndex" and "fetchContactsIndex" commands with the mail
// and contacts indexes' changes, the files index program its "fetchFilesIndex".
import { fetchContactsIndexEvent } from '../contactsIndex.mjs'
import { fetchFilesIndexEvent } from '../filesIndex.mjs'
import { fetchIndexEvent } from '../mailIndex.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError, queueEvent } from '../state.mjs'
import { attr, el } from '../xml.mjs'

/** The JSON parameter object in the request's <param> element, or {}. */
function taskParam(request) {
  const param = request.children.find((child) => child.name === 'param')
  try {
    return JSON.parse(param?.text ?? '') ?? {}
  } catch {
    return {}
  }
}

registerRequest('taskStart', ({ state, session }, request) => {
  const program = attr(request, 'programName') ?? ''
  if (!state.config.programs.has(program)) throw new SimError(`Program ${program} not found`, 520)
  session.taskCounter += 1
  const taskID = String(session.taskCounter)
  if (program === 'multimailboxsearch') {
    const param = taskParam(request)
    const event =
      param.command === 'fetchIndex'
        ? fetchIndexEvent(state, session.user, taskID, param)
        : param.command === 'fetchContactsIndex'
          ? fetchContactsIndexEvent(session.user, taskID, param)
          : el('taskEvent', { taskID, programName: program, event: 'started' })
    if (event) setImmediate(() => queueEvent(session, event))
  }
  if (program === 'filesindex' && taskParam(request).command === 'fetchFilesIndex') {
    const event = fetchFilesIndexEvent(state, session.user, taskID, taskParam(request))
    setImmediate(() => queueEvent(session, event))
  }
  return [el('taskStarted', { taskID, programName: program })]
})
