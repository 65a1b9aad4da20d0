// Contacts as the server reports them: a line of a contacts mailbox listing,
// the full vCard (or vCardGroup) of one message, and the fields the contacts
// index adds to what a listing carries.
import type { ContactsIndexRow } from './contactsIndex'
import type { TARNELElement } from '../core/tarnel'
import { formatAddress, type ContactItem, type PostalAddress, type TypedValue } from './contactRecords'
import { childNamed, childrenNamed, childValue, children, copyTree, textOf, typeOf, valueOf } from './vcardElements'

const attributeText = (element: TARNELElement, name: string) => (typeof element[name] === 'string' ? (element[name] as string) : '')

/** One folderReport of a contacts mailbox listing as a contact or group; null without a UID. */
export function parseContactElement(element: TARNELElement): ContactItem | null {
  try {
    const uid = attributeText(element, 'UID') || attributeText(element, 'uid')
    if (!uid) return null
    const field = (name: string) => textOf(children(element).find((child) => child._tagName === name)).trim()
    const organization = field('Organization').replace(/,\s*$/, '')
    const favorite = field('FLAGS').includes('Flagged')
    const name = field('Subject') || 'No Name'
    const email = field('E-To')
    if (email === 'GROUP') return { uid, name, isGroup: true, members: [], organization, favorite }
    const parts = name.split(/\s+/).filter(Boolean)
    const names = parts.length >= 2 && parts[0] ? { firstName: parts[0], lastName: parts.slice(1).join(' ') } : { lastName: name }
    const phone = field('X-Telnum')
    return {
      uid,
      name,
      ...names,
      email,
      emails: email ? [email] : [],
      phone,
      phones: phone ? [phone] : [],
      organization,
      favorite,
    }
  } catch {
    return null
  }
}

function addUnique(list: string[], value: string): void {
  if (value && !list.includes(value)) list.push(value)
}

/** Fields of a vCard given as text ("BEGIN:VCARD" ... lines). */
function readVCardText(text: string, contact: ContactItem): void {
  const emails: string[] = []
  const phones: string[] = []
  for (const line of text.split(/\r?\n/)) {
    const colon = line.indexOf(':')
    if (colon < 0) continue
    const name = line.slice(0, colon).split(';')[0]!.toUpperCase()
    const value = line.slice(colon + 1).trim()
    switch (name) {
      case 'FN':
        contact.name = value
        break
      case 'N': {
        const [last, first, middle, prefix, suffix] = value.split(';')
        Object.assign(contact, {
          lastName: last ?? '',
          firstName: first ?? '',
          middleName: middle ?? '',
          namePrefix: prefix ?? '',
          nameSuffix: suffix ?? '',
        })
        break
      }
      case 'EMAIL':
        addUnique(emails, value)
        break
      case 'TEL':
        addUnique(phones, value)
        break
      case 'ORG': {
        const [organization, department] = value.split(';')
        contact.organization = organization ?? ''
        contact.department = department ?? ''
        break
      }
      case 'TITLE':
        contact.title = value
        break
      case 'NOTE':
        contact.notes = value
        break
      case 'BDAY':
        contact.birthday = value
        break
      case 'URL':
        contact.website = value
        break
      case 'ADR': {
        const [pobox, suite, street, city, state, postalCode, country] = value.split(';')
        const address: PostalAddress = { pobox, suite, street, city, state, postalCode, country }
        contact.address = address
        contact.addressFormatted = [street, city, state, postalCode, country].filter(Boolean).join(', ')
        break
      }
      case 'UID':
        contact.vcardUid = value
        break
      case 'KEY':
        contact.hasCertificate = true
        break
    }
  }
  if (emails.length) Object.assign(contact, { emails, email: emails[0] })
  if (phones.length) Object.assign(contact, { phones, phone: phones[0] })
}

function readBirthday(text: string): string {
  return /^\d{8}$/.test(text) ? text.slice(0, 4) + '-' + text.slice(4, 6) + '-' + text.slice(6) : text
}

function readTyped(elements: TARNELElement[], valueChild: string): TypedValue[] {
  const typed: TypedValue[] = []
  for (const element of elements) {
    const value = (textOf(element) || childValue(element, valueChild) || childValue(element, 'VALUE')).trim()
    if (value && !typed.some((entry) => entry.value === value)) typed.push({ type: typeOf(element), value })
  }
  return typed
}

/** Reads the address elements of a card: every ADR with a non-empty formatted text. */
export function readAddresses(vcard: TARNELElement): PostalAddress[] {
  const addresses: PostalAddress[] = []
  for (const element of childrenNamed(vcard, 'ADR')) {
    const address: PostalAddress = {
      type: typeOf(element),
      pobox: childValue(element, 'POBOX'),
      suite: childValue(element, 'EXTADD'),
      street: childValue(element, 'STREET'),
      city: childValue(element, 'LOCALITY'),
      state: childValue(element, 'REGION'),
      postalCode: childValue(element, 'PCODE'),
      country: childValue(element, 'CTRY'),
    }
    address.formatted = formatAddress(address)
    if (address.formatted) addresses.push(address)
  }
  return addresses
}

function readVCardElement(vcard: TARNELElement, contact: ContactItem): void {
  contact.rawVCard = copyTree(vcard)
  const fullName = childValue(vcard, 'FN')
  const n = childNamed(vcard, 'N')
  if (n) {
    contact.firstName = childValue(n, 'GIVEN')
    contact.lastName = childValue(n, 'FAMILY')
    contact.middleName = childValue(n, 'MIDDLE')
    contact.namePrefix = childValue(n, 'PREFIX')
    contact.nameSuffix = childValue(n, 'SUFFIX')
  }
  contact.name = fullName || [contact.firstName, contact.lastName].filter(Boolean).join(' ') || contact.name
  const typedEmails = readTyped(childrenNamed(vcard, 'EMAIL'), 'USERID')
  const typedPhones = readTyped(childrenNamed(vcard, 'TEL'), 'NUMBER')
  contact.typedEmails = typedEmails
  contact.emails = typedEmails.map((entry) => entry.value)
  contact.email = contact.emails[0] ?? contact.email
  contact.typedPhones = typedPhones
  contact.phones = typedPhones.map((entry) => entry.value)
  contact.phone = contact.phones[0] ?? contact.phone
  const org = childNamed(vcard, 'ORG')
  if (org) {
    contact.organization = childValue(org, 'ORGNAME')
    contact.department = childValue(org, 'ORGUNIT')
  }
  contact.title = childValue(vcard, 'TITLE')
  contact.notes = childValue(vcard, 'NOTE')
  contact.birthday = readBirthday(childValue(vcard, 'BDAY'))
  contact.websites = childrenNamed(vcard, 'URL').map(valueOf).filter(Boolean)
  contact.website = contact.websites[0] ?? ''
  contact.addresses = readAddresses(vcard)
  contact.address = contact.addresses[0]
  contact.addressFormatted = contact.address?.formatted
  contact.imppAddresses = childrenNamed(vcard, 'IMPP').map((element) => ({ type: typeOf(element), value: valueOf(element) }))
  contact.fileAs = childValue(vcard, 'X-FILE-AS')
  contact.vcardUid = childValue(vcard, 'UID')
  contact.hasCertificate = childrenNamed(vcard, 'KEY').length > 0
}

function readVCardGroup(group: TARNELElement, contact: ContactItem): void {
  contact.rawVCard = copyTree(group)
  contact.isGroup = true
  contact.members = []
  contact.name = childValue(group, 'FN') || contact.name
  contact.vcardUid = childValue(group, 'UID')
  contact.fileAs = childValue(group, 'X-FILE-AS')
  contact.notes = childValue(group, 'NOTE') || contact.notes
  for (const member of childrenNamed(group, 'MEMBER')) {
    const email = (textOf(childNamed(member, 'VALUE')) || textOf(member)).trim()
    if (email) contact.members.push({ name: typeof member.CN === 'string' ? member.CN : '', email })
  }
}

/** Fills a contact from the first card found in a read answer; true when one was found. */
export function parseVCard(element: TARNELElement, contact: ContactItem): boolean {
  if (textOf(element).includes('BEGIN:VCARD')) {
    readVCardText(textOf(element), contact)
    return true
  }
  if (element._tagName.toLowerCase() === 'vcard') {
    readVCardElement(element, contact)
    return true
  }
  if (element._tagName.toLowerCase() === 'vcardgroup') {
    readVCardGroup(element, contact)
    return true
  }
  for (const child of children(element)) if (parseVCard(child, contact)) return true
  for (const [key, value] of Object.entries(element)) {
    if (key === '_children' || !value || typeof value !== 'object' || Array.isArray(value)) continue
    const nested = value as TARNELElement
    if (typeof nested._tagName === 'string' && parseVCard(nested, contact)) return true
  }
  return false
}

function memberOf(text: string): { name: string; email: string } {
  const match = /^(.*?)\s*<([^>]+)>\s*$/.exec(text)
  return match ? { name: match[1]!.trim(), email: match[2]!.trim() } : { name: '', email: text.trim() }
}

/** Fills what a listing lacks from the contact's index row; answers whether anything changed. */
export function mergeIndexRow(contact: ContactItem, row: ContactsIndexRow): boolean {
  let changed = false
  const fill = (key: 'firstName' | 'lastName' | 'organization' | 'department' | 'title' | 'notes' | 'birthday' | 'website', value: string) => {
    if (!contact[key] && value) {
      contact[key] = value
      changed = true
    }
  }
  fill('firstName', row.firstName)
  fill('lastName', row.lastName)
  const emails = row.emails ? row.emails.split(', ').filter(Boolean) : []
  if (emails.length > (contact.emails?.length ?? 0)) {
    contact.emails = emails
    contact.email ||= emails[0]
    changed = true
  }
  const phones = row.phones ? row.phones.split(', ').filter(Boolean) : []
  if (phones.length > (contact.phones?.length ?? 0)) {
    contact.phones = phones
    contact.phone ||= phones[0]
    changed = true
  }
  fill('organization', row.organization)
  fill('department', row.department)
  fill('title', row.title)
  fill('notes', row.notes)
  fill('birthday', row.birthday)
  fill('website', row.website)
  if (!contact.addresses?.length && row.addresses) {
    contact.addresses = row.addresses
      .split('; ')
      .filter(Boolean)
      .map((formatted) => ({ formatted }))
    contact.address = contact.addresses[0]
    contact.addressFormatted = contact.address?.formatted
    changed = true
  }
  if (row.type === 'group' && !contact.members?.length && row.members) {
    contact.members = row.members.split(', ').filter(Boolean).map(memberOf)
    contact.isGroup = true
    changed = true
  }
  return changed
}
