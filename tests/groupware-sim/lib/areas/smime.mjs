// The account's S/MIME certificate and private key, kept by the server:
//   SMIMEGet {type "certificate"}     the certificate (nothing when there is none)
//   SMIMESet {mode "add", password, filePassword} + <PFX><base64>…</base64></PFX>
//   SMIMESet {mode "new", password}   a certificate issued by the server (when it is a CA)
//   SMIMEUnlock {password}            unlocks the key for this session
//   SMIMELock                         locks it again
//   SMIMEModifyPassword {password}    a new storage password; the key must be unlocked
// and POST /Session/<id>/CertAndKey.pfx (form field PFXPassword) exports certificate and
// key as a PFX file. The key is unlocked per session; signing and encrypting a
// submitted message needs it (messageSubmit.mjs asks `hasActiveKey`).
import { send } from '../http.mjs'
import { readPfx, issueCertificate, writePfx, describeCertificate } from '../smimeKeys.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError, findSession } from '../state.mjs'
import { attr, el } from '../xml.mjs'

/** Whether this session may sign with the account's key. */
export function hasActiveKey(session) {
  return Boolean(session.user.smime && session.smimeUnlocked)
}

const requiredPassword = (request) => {
  const password = attr(request, 'password')
  if (!password) throw new SimError('Parameter password is missing', 512)
  return password
}

const nameElement = (tag, parts) => el(tag, {}, parts.map(([part, value]) => el(part, {}, value)))

registerRequest('SMIMEGet', ({ user }, request) => {
  if (attr(request, 'type') !== 'certificate') throw new SimError(`Unknown type ${attr(request, 'type')}`, 512)
  if (!user.smime) return []
  const certificate = describeCertificate(user.smime.certPem)
  return [
    el('certificate', { subject: certificate.email }, [
      nameElement('subject', certificate.subject),
      nameElement('issuer', certificate.issuer),
      el('validFrom', {}, certificate.validFrom),
      el('validTill', {}, certificate.validTill),
    ]),
  ]
})

registerRequest('SMIMESet', ({ state, session, user }, request) => {
  const mode = attr(request, 'mode')
  const storagePassword = requiredPassword(request)
  if (mode === 'add') {
    const base64 = request.children.find((child) => child.name === 'PFX')?.children.find((child) => child.name === 'base64')?.text.trim()
    if (!base64) throw new SimError('Parameter PFX is missing', 512)
    const keys = readPfx(Buffer.from(base64, 'base64'), attr(request, 'filePassword') ?? '')
    if (!keys) throw new SimError('The PFX file cannot be read: wrong password or damaged file', 515)
    user.smime = { ...keys, storagePassword }
  } else if (mode === 'new') {
    if (!state.config.smimeAuthority) throw new SimError('This server is not a certificate authority', 515)
    user.smime = { ...issueCertificate(user.userName, user.realName || user.userName), storagePassword }
  } else {
    throw new SimError(`Unknown mode ${mode}`, 512)
  }
  // A new key starts locked, in this session as in every other.
  session.smimeUnlocked = false
})

registerRequest('SMIMEUnlock', ({ session, user }, request) => {
  const password = requiredPassword(request)
  if (!user.smime) throw new SimError('No S/MIME certificate', 515)
  if (password !== user.smime.storagePassword) throw new SimError('Wrong storage password', 515)
  session.smimeUnlocked = true
})

registerRequest('SMIMELock', ({ session }) => {
  session.smimeUnlocked = false
})

registerRequest('SMIMEModifyPassword', ({ session }, request) => {
  const password = requiredPassword(request)
  if (!hasActiveKey(session)) throw new SimError('no active private key', 515)
  session.user.smime.storagePassword = password
})

/** POST /Session/<id>/CertAndKey.pfx: the export, protected by the password the form carries. */
export function handleCertificateExport(state, req, res, urlID, body) {
  const session = findSession(state, urlID)
  if (!session || session.ended) return send(req, res, session?.ended ?? 404, 'Session not found', 'text/plain')
  if (!/^application\/x-www-form-urlencoded/i.test(req.headers['content-type'] ?? '')) return send(req, res, 400, 'Expected a form', 'text/plain')
  const password = new URLSearchParams(body).get('PFXPassword')
  if (!password) return send(req, res, 400, 'PFXPassword is missing', 'text/plain')
  if (!hasActiveKey(session)) return send(req, res, 403, 'no active private key', 'text/plain')
  send(req, res, 200, writePfx(session.user.smime, password), 'application/x-pkcs12')
}
