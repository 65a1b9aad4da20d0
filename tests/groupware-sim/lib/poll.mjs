// The long poll: GET /Session/<id>/?ackSeq=..&maxWait=..&random=.. is held
// until an event is queued or the wait ends, then answers every event after
// the acknowledged sequence number with respSeq set to the last one sent.
import { send } from './http.mjs'
import { findSession } from './state.mjs'
import { el, serialize } from './xml.mjs'

function pending(session, ackSeq) {
  session.events = session.events.filter((event) => event.seq > ackSeq)
  return session.events
}

function answer(req, res, session, ackSeq) {
  const events = pending(session, ackSeq)
  const respSeq = events.length ? events[events.length - 1].seq : Math.max(ackSeq, session.seq)
  send(req, res, 200, '<?xml version="1.0" encoding="utf-8"?>' + serialize(el('TARNEL', { respSeq }, events.map((e) => e.element))))
}

export function handlePoll(state, req, res, urlID, query) {
  const fault = state.config.pollFaults.shift()
  if (fault?.drop) return res.socket?.destroy()
  if (fault?.status) return send(req, res, fault.status, `status ${fault.status}`, 'text/plain')
  const session = findSession(state, urlID)
  if (!session || session.ended) return send(req, res, session?.ended ?? 404, 'Session not found', 'text/plain')
  const ackSeq = parseInt(query.get('ackSeq') ?? '0', 10) || 0
  if (pending(session, ackSeq).length) return answer(req, res, session, ackSeq)

  const maxWaitMs = Math.max(0, (parseInt(query.get('maxWait') ?? '20', 10) || 0) * 1000)
  const holdMs = state.config.pollMaxWaitMs === null ? maxWaitMs : Math.min(maxWaitMs, state.config.pollMaxWaitMs)
  let done = false
  const finish = () => {
    if (done) return
    done = true
    clearTimeout(timer)
    session.waiters.delete(finish)
    if (res.destroyed || res.writableEnded) return
    if (session.ended) send(req, res, session.ended, 'Session not found', 'text/plain')
    else answer(req, res, session, ackSeq)
  }
  const timer = setTimeout(finish, holdMs)
  session.waiters.add(finish)
  res.on('close', () => {
    if (done) return
    done = true
    clearTimeout(timer)
    session.waiters.delete(finish)
  })
}
