// The S/MIME certificate and private key the server keeps for an account, made and
// read with the openssl program as a server would: a PFX/P12 file is opened with its
// file password (a wrong one or a damaged file is refused), a new certificate is
// issued by the simulated certificate authority, and the export writes certificate
// and key as a PFX protected by the export password. Passwords reach openssl through
// its environment, never its command line.
import { execFileSync } from 'node:child_process'
import { X509Certificate } from 'node:crypto'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

function inTempDir(work) {
  const dir = mkdtempSync(join(tmpdir(), 'sim-smime-'))
  try {
    return work(dir)
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
}

function openssl(args, env = {}) {
  return execFileSync('openssl', args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] })
}

const PEM_BLOCK = (label) => new RegExp(`-----BEGIN ${label}-----[\\s\\S]*?-----END ${label}-----\\n?`)

/** {certPem, keyPem} of a PFX file, or null when the password does not open it or it is no PFX. */
export function readPfx(bytes, filePassword) {
  return inTempDir((dir) => {
    const file = join(dir, 'in.pfx')
    writeFileSync(file, bytes)
    let pem
    try {
      pem = openssl(['pkcs12', '-in', file, '-passin', 'env:PFX_PASSWORD', '-nodes'], { PFX_PASSWORD: filePassword }).toString('utf8')
    } catch {
      return null
    }
    const certPem = PEM_BLOCK('CERTIFICATE').exec(pem)?.[0]
    const keyPem = PEM_BLOCK('(?:RSA |EC )?PRIVATE KEY').exec(pem)?.[0]
    return certPem && keyPem ? { certPem, keyPem } : null
  })
}

/** A new key and a certificate for the address, as a small certificate authority issues it. */
export function issueCertificate(address, commonName, issuerName = 'Simulated Mail CA') {
  return inTempDir((dir) => {
    const caKey = join(dir, 'ca.key')
    const caCert = join(dir, 'ca.pem')
    const key = join(dir, 'user.key')
    const request = join(dir, 'user.csr')
    const cert = join(dir, 'user.pem')
    const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes']
    openssl(['req', '-x509', ...ec, '-keyout', caKey, '-out', caCert, '-days', '30', '-subj', `/CN=${issuerName}`])
    openssl(['req', '-new', ...ec, '-keyout', key, '-out', request, '-subj', `/CN=${commonName}/emailAddress=${address}`])
    openssl(['x509', '-req', '-in', request, '-CA', caCert, '-CAkey', caKey, '-CAcreateserial', '-days', '365', '-out', cert])
    return { certPem: readFileSync(cert, 'utf8'), keyPem: readFileSync(key, 'utf8') }
  })
}

/** Certificate and key as a PFX file that the password opens. */
export function writePfx({ certPem, keyPem }, password) {
  return inTempDir((dir) => {
    const cert = join(dir, 'cert.pem')
    const key = join(dir, 'key.pem')
    const out = join(dir, 'out.pfx')
    writeFileSync(cert, certPem)
    writeFileSync(key, keyPem)
    openssl(['pkcs12', '-export', '-in', cert, '-inkey', key, '-out', out, '-passout', 'env:PFX_PASSWORD'], { PFX_PASSWORD: password })
    return readFileSync(out)
  })
}

/** "CN=Ann Lee\nemailAddress=ann@x" → [['cn', 'Ann Lee'], ['emailAddress', 'ann@x']]. */
function nameParts(text) {
  return text
    .split('\n')
    .map((line) => line.split('='))
    .filter(([tag, ...value]) => tag && value.length)
    .map(([tag, ...value]) => [tag.toLowerCase(), value.join('=')])
}

/** The server's date text of a certificate date: YYYYMMDDTHHMMSSZ. */
function serverDate(text) {
  return new Date(text).toISOString().replace(/[-:]/g, '').replace(/\.\d+Z$/, 'Z')
}

/** What the status answer reports of a certificate. */
export function describeCertificate(certPem) {
  const x509 = new X509Certificate(certPem)
  const subject = nameParts(x509.subject)
  return {
    email: subject.find(([tag]) => tag === 'emailaddress')?.[1] ?? '',
    subject,
    issuer: nameParts(x509.issuer),
    validFrom: serverDate(x509.validFrom),
    validTill: serverDate(x509.validTo),
    base64: x509.raw.toString('base64'),
  }
}
