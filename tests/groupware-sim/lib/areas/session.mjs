// Session requests: options, keep-alive, goodbye, account status, the second
// factor and TOTP enrolment.
import { registerRequest } from '../sync.mjs'
import { QR_STAND_IN_PNG } from '../qrStandIn.mjs'
import { SimError, endSession } from '../state.mjs'
import { newTotpSecret, verifyTotp } from '../totp.mjs'
import { attr, el } from '../xml.mjs'

registerRequest('setSessionOption', ({ session }, request) => {
  const name = attr(request, 'name')
  if (!name) throw new SimError('Parameter name is missing', 512)
  session.options[name] = attr(request, 'value') ?? ''
})

registerRequest('noop', () => [], { allowedBeforeSecondFactor: true })

registerRequest(
  'bye',
  ({ session }) => {
    // The answer still goes out; the session is gone for every later request.
    setImmediate(() => endSession(session, 404))
  },
  { allowedBeforeSecondFactor: true },
)

registerRequest('readStatus', ({ user }) => {
  const { encryptedMailboxesAllowed, ...counters } = user.status
  return [el('readStatus', counters, [el('EncryptedMailboxesAllowed', {}, encryptedMailboxesAllowed ? 'YES' : 'NO')])]
})

function methodOf(request) {
  return request.text.trim()
}

registerRequest(
  'x2AuthStart',
  ({ session, user }, request) => {
    const method = methodOf(request)
    if (!user.x2authMethods.some((entry) => entry.key === method)) throw new SimError('Unknown second factor method', 513)
    if (method === 'totp') {
      if (!user.totpSecret) throw new SimError('TOTP is not initialized yet', 514)
      return [el('x2AuthStart', { user: 1 })]
    }
    // Any other method delivers a code out of band; tests read it from the control API.
    session.pendingCode = String(100000 + Math.floor(Math.random() * 900000))
    return [el('x2AuthStart', { background: 1 })]
  },
  { allowedBeforeSecondFactor: true },
)

registerRequest(
  'x2AuthComplete',
  ({ session, user }, request) => {
    const code = request.text.trim()
    const ok = session.pendingCode ? code === session.pendingCode : Boolean(user.totpSecret) && verifyTotp(user.totpSecret, code)
    if (!ok) throw new SimError('Wrong verification code', 515)
    session.pendingCode = null
    session.authenticated = true
  },
  { allowedBeforeSecondFactor: true },
)

registerRequest(
  'totpGenerateSecret',
  ({ session }) => {
    session.pendingTotpSecret = newTotpSecret()
    return [el('totpSecret', { secret: session.pendingTotpSecret }, QR_STAND_IN_PNG)]
  },
  { allowedBeforeSecondFactor: true },
)

registerRequest(
  'totpSetSecret',
  ({ session, user }, request) => {
    const secret = attr(request, 'secret') ?? ''
    if (!secret || secret !== session.pendingTotpSecret) throw new SimError('Unknown TOTP secret', 516)
    if (!verifyTotp(secret, attr(request, 'code') ?? '')) throw new SimError('Wrong verification code', 515)
    user.totpSecret = secret
    session.pendingTotpSecret = null
    session.authenticated = true
  },
  { allowedBeforeSecondFactor: true },
)
