// The contacts of a book as the view lists them: filtered by the search text,
// favourites first, then by last or first name; grouped by initial letter.
import type { DirectoryEntry } from './directory'
import { escapeFilterValue } from './directory'
import type { ContactItem } from './contactRecords'

export type ContactSortField = 'lastName' | 'firstName'

function matches(contact: ContactItem, query: string): boolean {
  const texts = [
    contact.name,
    contact.email,
    contact.firstName,
    contact.lastName,
    contact.organization,
    contact.department,
    contact.title,
    ...(contact.phones ?? []),
    ...(contact.emails ?? []),
    contact.notes,
    contact.addressFormatted,
    ...(contact.addresses ?? []).map((address) => address.formatted),
  ]
  return texts.some((text) => typeof text === 'string' && text.toLowerCase().includes(query))
}

export function sortKey(contact: ContactItem, field: ContactSortField): string {
  return (field === 'firstName' ? contact.firstName || contact.name : contact.lastName || contact.name) ?? ''
}

export function filterContacts(contacts: readonly ContactItem[], query: string, field: ContactSortField): ContactItem[] {
  const wanted = query.toLowerCase()
  const kept = wanted ? contacts.filter((contact) => matches(contact, wanted)) : [...contacts]
  return kept.sort(
    (a, b) =>
      Number(Boolean(b.favorite)) - Number(Boolean(a.favorite)) || sortKey(a, field).toLowerCase().localeCompare(sortKey(b, field).toLowerCase()),
  )
}

export function groupByLetter(contacts: readonly ContactItem[], field: ContactSortField): Map<string, ContactItem[]> {
  const groups = new Map<string, ContactItem[]>()
  for (const contact of contacts) {
    const letter = sortKey(contact, field).charAt(0).toUpperCase() || '#'
    groups.set(letter, [...(groups.get(letter) ?? []), contact])
  }
  return new Map([...groups.entries()].sort(([a], [b]) => a.localeCompare(b)))
}

/** The directory filter for a search of two or more characters; none for a shorter one. */
export function directorySearchFilter(query: string): string | undefined {
  if (query.length < 2) return undefined
  const value = escapeFilterValue(query)
  return '(|(cn=*' + value + '*)(mail=*' + value + '*)(uid=*' + value + '*))'
}

/** A directory search result as a contact of the list. */
export function directoryContact(entry: DirectoryEntry): ContactItem {
  const fields = entry.fields
  const email = fields.mail || fields.uid || ''
  return {
    uid: entry.dn || email,
    name: fields.cn || fields.displayName || email,
    email,
    emails: email ? [email] : [],
    phone: fields.telephoneNumber || fields.mobile || '',
    title: fields.title,
    organization: fields.o || fields.ou,
    isDomainUser: true,
  }
}
