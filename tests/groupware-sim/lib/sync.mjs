// Requests posted to a session: POST /Session/<id>/sync with one TARNEL
// document. Each child element is one request; its handler answers data
// elements, which get the request's id, and the answer closes each request
// with <response/> or <response errorText="..."/>.
import { send } from './http.mjs'
import { SimError, findSession } from './state.mjs'
import { attr, el, parseXml, serialize, withAttr } from './xml.mjs'

/**
 * Request handlers by element name: (ctx, request) → data elements (or none).
 * ctx = {state, session, user}. Areas add theirs with `registerRequest`.
 */
const handlers = new Map()
/** Requests allowed before the second factor is done. */
const beforeSecondFactor = new Set()

export function registerRequest(name, handler, { allowedBeforeSecondFactor = false } = {}) {
  // Two areas answering one request would leave one of them silently unused.
  if (handlers.has(name)) throw new Error(`Request ${name} is answered twice`)
  handlers.set(name, handler)
  if (allowedBeforeSecondFactor) beforeSecondFactor.add(name)
}

function runRequest(ctx, request) {
  const handler = handlers.get(request.name)
  if (!handler) throw new SimError(`Unknown request: ${request.name}`, 501)
  if (!ctx.session.authenticated && !beforeSecondFactor.has(request.name)) {
    throw new SimError('Second factor required', 530)
  }
  const faults = ctx.state.config.requestFaults
  const fault = faults.findIndex(
    (entry) =>
      entry.request === request.name &&
      Object.entries(entry.attrs ?? {}).every(([name, value]) => attr(request, name) === value),
  )
  if (fault >= 0 && faults[fault].skip > 0) faults[fault].skip -= 1
  else if (fault >= 0) {
    const [{ errorText, errorNum }] = faults.splice(fault, 1)
    throw new SimError(errorText, errorNum ?? 500)
  }
  return handler(ctx, request) ?? []
}

export function answerDocument(state, session, body) {
  let doc
  try {
    doc = parseXml(body)
  } catch (error) {
    return serialize(el('TARNEL', {}, [el('response', { errorText: `Malformed request: ${error.message}`, errorNum: 400 })]))
  }
  if (doc.name !== 'TARNEL') {
    return serialize(el('TARNEL', {}, [el('response', { errorText: 'Malformed request: TARNEL expected', errorNum: 400 })]))
  }
  const out = []
  for (const request of doc.children) {
    const id = attr(request, 'id')
    try {
      const data = runRequest({ state, session, user: session.user }, request)
      for (const element of data) out.push(id === null ? element : withAttr(element, 'id', id))
      out.push(el('response', { id: id ?? undefined }))
    } catch (error) {
      if (!(error instanceof SimError)) throw error
      out.push(el('response', { id: id ?? undefined, errorText: error.message, errorNum: error.errorNum }))
    }
  }
  return '<?xml version="1.0" encoding="utf-8"?>' + serialize(el('TARNEL', {}, out))
}

export async function handleSync(state, req, res, urlID, body) {
  const fault = state.config.syncFaults.shift()
  if (fault?.drop) return res.socket?.destroy()
  if (fault?.status) return send(req, res, fault.status, fault.body ?? '<html><body>Internal Server Error</body></html>', 'text/html')
  const session = findSession(state, urlID)
  if (!session || session.ended) return send(req, res, session?.ended ?? 404, 'Session not found', 'text/plain')
  send(req, res, 200, answerDocument(state, session, body))
}
