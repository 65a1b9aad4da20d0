// Logging in (GET /TARNELLogin/?...) and password recovery (POST /tarnelLogin/).
import { send } from './http.mjs'
import { createSession } from './state.mjs'
import { attr, el, parseXml, serialize } from './xml.mjs'

function document(children) {
  return '<?xml version="1.0" encoding="utf-8"?>' + serialize(el('TARNEL', {}, children))
}

function methodElement(method) {
  const fields = []
  for (const key of ['humanTag', 'humanName', 'icon']) {
    if (method[key]) fields.push(el('subKey', { key }, method[key]))
  }
  const addresses = [].concat(method.address ?? [])
  if (addresses.length) fields.push(el('subKey', { key: 'address' }, addresses.map((a) => el('subValue', {}, a))))
  return el('subKey', { key: method.key }, fields)
}

export function handleLogin(state, req, res, query) {
  const userName = query.get('userName') ?? ''
  const user = state.users.get(userName)
  if (!user || user.password !== (query.get('password') ?? '')) {
    return send(req, res, 200, document([el('response', { errorText: 'Incorrect password or account name', errorNum: 515 })]))
  }
  if (user.disabled) {
    return send(req, res, 200, document([el('response', { errorText: 'Access to this account is disabled', errorNum: 517 })]))
  }
  const session = createSession(state, user)
  const children = [
    el('session', {
      urlID: session.urlID,
      userName: user.userName,
      realName: user.realName || undefined,
      x2auth: user.x2auth ? 1 : undefined,
      changePassword: user.changePassword ? 1 : undefined,
    }),
  ]
  if (user.x2auth) children.push(el('x2auth', {}, user.x2authMethods.map(methodElement)))
  send(req, res, 200, document(children), undefined, {
    'Set-Cookie': `BrennixWebUser=${session.cookie}; Path=/; SameSite=Lax`,
  })
}

export function handleRecovery(state, req, res, body) {
  let request
  try {
    request = parseXml(body).children.find((child) => child.name === 'recoverPassword')
  } catch {
    request = undefined
  }
  if (!request) return send(req, res, 200, document([el('response', { errorText: 'Malformed request', errorNum: 400 })]))
  const userName = attr(request, 'userName') ?? ''
  const id = attr(request, 'id') ?? undefined
  state.recoveries.push({ userName, domain: attr(request, 'domain') ?? '' })
  if (!state.users.has(userName)) {
    return send(req, res, 200, document([el('response', { id, errorText: 'Unknown account', errorNum: 515 })]))
  }
  send(req, res, 200, document([el('response', { id })]))
}
