// POST /sessionadmin.tvlq: session administration calls posted as form fields
// {session, op, paramType "json", param}; the answer is JSON. Only the
// presence look-up of other accounts is simulated.
import { sendJson } from './http.mjs'
import { accountPresence } from './instantMessaging.mjs'
import { findSession } from './state.mjs'

export function handleSessionAdmin(state, req, res, body) {
  const fields = new URLSearchParams(body)
  const session = findSession(state, fields.get('session') ?? '')
  if (!session || session.ended) return sendJson(req, res, 403, { error: 'Session not found' })
  if (fields.get('op') !== 'getAccountPresence') return sendJson(req, res, 400, { error: `Unknown operation ${fields.get('op')}` })
  let names
  try {
    names = fields.get('paramType') === 'json' ? JSON.parse(fields.get('param') ?? '') : null
  } catch {
    names = null
  }
  if (!Array.isArray(names)) return sendJson(req, res, 400, { error: 'param must be a JSON list' })
  sendJson(req, res, 200, accountPresence(state, names))
}
