// The user's S/MIME certificate and private key, kept by the server and unlocked per
// session with the user's storage password: the certificate's status, importing a
// PFX/P12 file, a certificate issued by the server, unlocking and locking the key,
// a new storage password, the export as a PFX file, and a signer's certificate saved
// into the user's contacts.
//
// Every function answers only success or failure (false, no certificate), so the
// settings page can show its own texts. Passwords travel in the request that needs
// them and are kept nowhere; the export password goes in a POST body, never in an
// address.
import { answeredUid, contactsBoxName, withContactsFolder } from '../contacts/contactAppend'
import { serializeVCardToXML } from '../contacts/vcardXml'
import { getTARNELClient, type TARNELElement } from '../core/tarnel'

export interface CertificateStatus {
  exists: boolean
  email?: string
  subject?: string
  issuer?: string
  validFrom?: Date
  validTo?: Date
}

const child = (element: TARNELElement, name: string) => element._children?.find((candidate) => candidate._tagName === name)

/** A distinguished name as "CN=Ann Lee, O=Example": each part's tag upper-cased, "=", its value. */
export function distinguishedName(element: TARNELElement): string {
  return (element._children ?? [])
    .filter((part) => part._tagName && part._text)
    .map((part) => part._tagName.toUpperCase() + '=' + part._text)
    .join(', ')
}

const SERVER_DATE = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)$/

/** The server's date text (UTC when it ends with "Z", else local time); nothing for other texts. */
export function certificateDate(text: string | undefined): Date | undefined {
  const match = SERVER_DATE.exec((text ?? '').trim())
  if (!match) return undefined
  const [year, month, day, hour, minute, second] = match.slice(1, 7).map(Number)
  return match[7] ? new Date(Date.UTC(year, month - 1, day, hour, minute, second)) : new Date(year, month - 1, day, hour, minute, second)
}

/** Subject, issuer and dates of a certificate element, read into the status. */
function readCertificateFields(element: TARNELElement, status: CertificateStatus): void {
  for (const part of element._children ?? []) {
    if (part._tagName === 'subject') status.subject = distinguishedName(part)
    else if (part._tagName === 'issuer') status.issuer = distinguishedName(part)
    else if (part._tagName === 'validFrom') status.validFrom = certificateDate(part._text)
    else if (part._tagName === 'validTill') status.validTo = certificateDate(part._text)
  }
}

/** The status the SMIMEGet answer describes. */
export function readCertificateStatus(elements: readonly TARNELElement[]): CertificateStatus {
  const status: CertificateStatus = { exists: false }
  for (const element of elements) {
    if (element._tagName !== 'certificate' && element._tagName !== 'x509') continue
    status.exists = true
    if (typeof element.subject === 'string') status.email = element.subject
    readCertificateFields(element, status)
    const inner = child(element, 'x509')
    if (inner) {
      if (typeof inner.subject === 'string') status.email = inner.subject
      readCertificateFields(inner, status)
    }
  }
  return status
}

async function accepted(name: string, args: Record<string, unknown> = {}): Promise<boolean> {
  try {
    await getTARNELClient().request(name, args)
    return true
  } catch {
    return false
  }
}

export async function getSMIMECertificate(): Promise<CertificateStatus> {
  try {
    const { data } = await getTARNELClient().request('SMIMEGet', { type: 'certificate' })
    return readCertificateStatus(data)
  } catch {
    return { exists: false }
  }
}

export function importSMIMECertificate(pfxBase64: string, pfxPassword: string, storagePassword: string): Promise<boolean> {
  // Base64 of the standard alphabet needs no escaping inside the element.
  const body = '<PFX><base64>' + pfxBase64 + '</base64></PFX>'
  return accepted('SMIMESet', { mode: 'add', password: storagePassword, filePassword: pfxPassword, body })
}

export function generateSMIMECertificate(storagePassword: string): Promise<boolean> {
  return accepted('SMIMESet', { mode: 'new', password: storagePassword })
}

/** Unlocks the key for this session; true when the server accepted the password. */
export function unlockSMIME(password: string): Promise<boolean> {
  return accepted('SMIMEUnlock', { password })
}

export function lockSMIME(): Promise<boolean> {
  return accepted('SMIMELock')
}

export function modifySMIMEPassword(password: string): Promise<boolean> {
  return accepted('SMIMEModifyPassword', { password })
}

/** Where the server hands out certificate and key as a PFX file for this session. */
export function getSMIMEExportURL(): string {
  const client = getTARNELClient()
  return client.getSessionURLBase() + 'Session/' + client.getSessionId() + '/CertAndKey.pfx'
}

export const EXPORT_FILE_NAME = 'CertAndKey.pfx'

/** The PFX file protected by the export password, which travels in the form body only. */
export async function exportSMIMECertificate(exportPassword: string): Promise<Blob> {
  const response = await fetch(getSMIMEExportURL(), {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ PFXPassword: exportPassword }).toString(),
  })
  if (!response.ok) throw new Error('Export failed: ' + response.status + ' ' + response.statusText)
  return response.blob()
}

// ---- a signer's certificate into the contacts --------------------------------------------------

const element = (tagName: string, content: string | TARNELElement[]): TARNELElement =>
  typeof content === 'string' ? { _tagName: tagName, _text: content } : { _tagName: tagName, _children: content }

const valued = (tagName: string, value: string) => element(tagName, [element('VALUE', value)])

function cardEmails(card: TARNELElement): string[] {
  const values = (card._children ?? []).filter((part) => part._tagName === 'EMAIL').map((part) => child(part, 'VALUE')?._text ?? '')
  if (typeof card.email === 'string') values.push(card.email)
  return values
}

/** The contact already holding this address (compared without regard to case): its UID and card. */
async function findContact(mailbox: string, address: string): Promise<{ uid: string; card: TARNELElement } | null> {
  try {
    const { data } = await getTARNELClient().request('contactFind', { mailbox, filter: address })
    const wanted = address.toLowerCase()
    for (const card of data) {
      if (card._tagName !== 'contact' && card._tagName !== 'vCard') continue
      if (!cardEmails(card).some((email) => email.toLowerCase() === wanted)) continue
      const uid = typeof card.UID === 'string' ? card.UID : typeof card.uid === 'string' ? card.uid : ''
      if (uid) return { uid, card }
    }
  } catch {
    // A search that fails finds nothing: the certificate goes into a new contact.
  }
  return null
}

/** Given and family name: the name's last word is the family name; a single word is the given name. */
export function splitContactName(name: string, address: string): { full: string; given: string; family: string } {
  const full = name.trim() || address.split('@')[0].replace(/[._-]/g, ' ').trim()
  const words = full.split(/\s+/).filter(Boolean)
  return words.length > 1
    ? { full, given: words.slice(0, -1).join(' '), family: words[words.length - 1] }
    : { full, given: words[0] ?? '', family: '' }
}

function certificateKey(certificateBase64: string): TARNELElement {
  return element('KEY', [element('X509', ''), element('BINVAL', certificateBase64)])
}

/**
 * The card to store. A contact that exists keeps everything it holds (phones,
 * addresses, notes, its name) and only gets the certificate in place of an older one.
 */
function cardWithCertificate(existing: TARNELElement | null, address: string, name: string, certificateBase64: string): TARNELElement {
  if (existing) {
    const kept = (existing._children ?? []).filter((part) => part._tagName !== 'KEY')
    return element('vCard', [...kept, certificateKey(certificateBase64)])
  }
  const { full, given, family } = splitContactName(name, address)
  return element('vCard', [
    valued('FN', full),
    element('N', [element('FAMILY', family), element('GIVEN', given)]),
    valued('EMAIL', address),
    certificateKey(certificateBase64),
  ])
}

/** Saves the signer's certificate into the contact of that address, or a new contact; true when stored. */
export async function takeCertificate(address: string, name: string, certificateBase64: string): Promise<boolean> {
  const client = getTARNELClient()
  const mailbox = contactsBoxName()
  const found = await findContact(mailbox, address)
  const card = cardWithCertificate(found?.card ?? null, address, name, certificateBase64)
  try {
    // The contacts view may hold the mailbox open under the same handle: it stays open for it.
    const { data } = await withContactsFolder(mailbox, undefined, (handle) =>
      client.request('contactAppend', {
        folder: handle,
        targetMailbox: mailbox,
        report: 'uid',
        replacesUID: found?.uid,
        checkOld: found ? 'yes' : undefined,
        body: serializeVCardToXML(card),
      }),
    )
    return answeredUid(data) !== ''
  } catch {
    return false
  }
}
