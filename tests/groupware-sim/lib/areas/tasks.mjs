// Server-side task programs started by the client. Only programs the test
// installed start; the search program reports through an asynchronous event.
import { registerRequest } from '../sync.mjs'
import { SimError, queueEvent } from '../state.mjs'
import { attr, el } from '../xml.mjs'

registerRequest('taskStart', ({ state, session }, request) => {
  const program = attr(request, 'programName') ?? ''
  if (!state.config.programs.has(program)) throw new SimError(`Program ${program} not found`, 520)
  session.taskCounter += 1
  const taskID = String(session.taskCounter)
  if (program === 'multimailboxsearch') {
    setImmediate(() => queueEvent(session, el('taskEvent', { taskID, programName: program, event: 'started' })))
  }
  return [el('taskStarted', { taskID, programName: program })]
})
