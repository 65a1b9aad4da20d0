// Server-side task programs started by the client. Only programs the test
// installed start; each started task is kept on the session until it is
// killed. The search program answers its "fetchIndex" and "fetchContactsIndex"
// commands with the mail and contacts indexes' changes and any other parameter
// as a multi-mailbox search; the files index program its "fetchFilesIndex".
import { accessRightsEvent } from '../accessRights.mjs'
import { fetchContactsIndexEvent } from '../contactsIndex.mjs'
import { fetchFilesIndexEvent } from '../filesIndex.mjs'
import { fetchIndexEvent } from '../mailIndex.mjs'
import { searchResultPage, startSearch } from '../mailSearch.mjs'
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

/** The request's <subKey key="...">value</subKey> elements as an object. */
function subKeys(request) {
  const keys = {}
  for (const child of request.children) {
    if (child.name === 'subKey' && attr(child, 'key') !== null) keys[attr(child, 'key')] = child.text
  }
  return keys
}

function runningTask(session, request) {
  const task = session.tasks.get(attr(request, 'taskRef') ?? '')
  if (!task || task.killed) throw new SimError('Task not found', 404)
  return task
}

function queueLater(session, events) {
  if (events.length) setImmediate(() => events.forEach((event) => queueEvent(session, event)))
}

registerRequest('taskStart', ({ state, session }, request) => {
  const program = attr(request, 'programName') ?? ''
  if (!state.config.programs.has(program)) throw new SimError(`Program ${program} not found`, 520)
  session.taskCounter += 1
  const taskID = String(session.taskCounter)
  const task = { taskRef: taskID, programName: program, param: taskParam(request), killed: false, hits: [], received: [] }
  session.tasks.set(taskID, task)
  let announced = false
  if (program === 'multimailboxsearch') {
    if (task.param.command === 'fetchIndex') {
      const event = fetchIndexEvent(state, session.user, taskID, task.param)
      queueLater(session, event ? [event] : [])
    } else if (task.param.command === 'fetchContactsIndex') {
      queueLater(session, [fetchContactsIndexEvent(session.user, taskID, task.param)])
    } else {
      queueLater(session, startSearch(state, session.user, task))
      announced = state.config.search.reference === 'answer'
    }
  }
  if (program === 'accessrights') {
    const event = accessRightsEvent(state, session, taskID, task.param)
    queueLater(session, event ? [event] : [])
  }
  if (program === 'filesindex' && task.param.command === 'fetchFilesIndex') {
    queueLater(session, [fetchFilesIndexEvent(state, session.user, taskID, task.param)])
  }
  return [el('taskStarted', { taskID, taskRef: announced ? taskID : undefined, programName: program })]
})

registerRequest('taskSendEvent', ({ session }, request) => {
  const task = runningTask(session, request)
  const eventName = attr(request, 'eventName') ?? ''
  const keys = subKeys(request)
  task.received.push({ eventName, keys })
  if (task.programName === 'multimailboxsearch' && eventName === 'getSearchResult') {
    queueLater(session, [searchResultPage(task, keys.start, keys.length)])
  }
  return []
})

registerRequest('taskKill', ({ session }, request) => {
  runningTask(session, request).killed = true
  return []
})
