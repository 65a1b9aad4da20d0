// Which signer's certificate the viewer may offer to keep, the names it proposes, and
// the address a new contact adds to the suggestions of the address fields.
import { getAutocompleteCache } from '../../../services/contacts'
import type { ShownMessage } from './messageView'

export interface OfferedCertificate {
  email: string
  name: string
  x509Base64: string
}

const bareAddress = (text: string) =>
  text
    .replace(/^[^<]*</, '')
    .replace(/>.*$/, '')
    .trim()
    .toLowerCase()

/**
 * The certificate to offer for the shown message: only one whose signature the server
 * verified and whose signer is the address the message comes from.
 */
export function certificateOfferFor(pending: OfferedCertificate, message: ShownMessage | null): OfferedCertificate | null {
  const smime = message?.smime
  if (!message || !smime?.signed || !smime.verified || !pending.x509Base64) return null
  const email = pending.email.trim().toLowerCase()
  if (!email || bareAddress(smime.signerEmail ?? '') !== email || bareAddress(message.from ?? '') !== email) return null
  return pending
}

/** First name = the name's first word (else the address's local part made readable), last name = the other words. */
export function contactNameParts(name: string, email: string): { firstName: string; lastName: string } {
  const words = name.trim().split(/\s+/).filter(Boolean)
  if (words.length === 0) return { firstName: email.split('@')[0].replace(/[._-]/g, ' '), lastName: '' }
  return { firstName: words[0], lastName: words.slice(1).join(' ') }
}

/** A saved contact's address is suggested at once, unless the suggestions hold it (in any case). */
export function rememberContactAddress(email: string, name: string): void {
  const cache = getAutocompleteCache()
  const wanted = email.toLowerCase()
  if (cache.contacts.some((entry) => entry.email.toLowerCase() === wanted)) return
  cache.contacts.push({ email, name: name || email, source: 'contact', sourceIcon: '👤' })
}
