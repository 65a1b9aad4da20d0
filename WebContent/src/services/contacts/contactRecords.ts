// The records of the address books: a contact or group as the views show it,
// an address book of the sidebar, the form every contact write takes, and
// the card display options.
import type { TARNELElement } from '../core/tarnel'

export interface PostalAddress {
  type?: string
  pobox?: string
  suite?: string
  street?: string
  city?: string
  state?: string
  postalCode?: string
  country?: string
  formatted?: string
}

export interface TypedValue {
  type: string
  value: string
}

export interface GroupMember {
  name: string
  email: string
}

export interface ContactItem {
  /** The message UID; a directory entry's DN (else its address); a recent address itself. */
  uid: string
  name: string
  firstName?: string
  lastName?: string
  middleName?: string
  namePrefix?: string
  nameSuffix?: string
  email?: string
  emails?: string[]
  /** The e-mails with the types the stored card gives them, when it was read. */
  typedEmails?: TypedValue[]
  phone?: string
  phones?: string[]
  typedPhones?: TypedValue[]
  organization?: string
  department?: string
  title?: string
  notes?: string
  birthday?: string
  website?: string
  websites?: string[]
  address?: PostalAddress
  addresses?: PostalAddress[]
  addressFormatted?: string
  imppAddresses?: TypedValue[]
  fileAs?: string
  vcardUid?: string
  hasCertificate?: boolean
  /** The stored card as read, so that a write changes only what was edited. */
  rawVCard?: TARNELElement
  vCardLoaded?: boolean
  isGroup?: boolean
  members?: GroupMember[]
  favorite?: boolean
  isDomainUser?: boolean
  isRecentAddress?: boolean
}

export type ContactFolderType = 'contacts' | 'domain' | 'recent' | 'shared-root' | 'shared-owner'

export interface ContactFolder {
  path: string
  name: string
  type: ContactFolderType
  count: number
  depth: number
  parentPath?: string
  hasChildren?: boolean
  expanded?: boolean
  baseDN?: string
  owner?: string
  children?: ContactFolder[]
  /** A shared book's rights letters for the user, when the server named them. */
  rights?: string
}

export const SHARED_ROOT_PATH = '$shared$'
export const RECENT_PATH = '$recent$'
export const DEFAULT_DIRECTORY_PATH = '$directory:$domain$$'

/**
 * Whether the user may do what the rights letter stands for in a book: in an own book
 * everything, in a shared one what the owner granted ("i" add, "d" delete); a shared book whose
 * rights the server did not name is left to the server to refuse.
 */
export function bookAllows(folder: ContactFolder | null | undefined, letter: 'i' | 'd'): boolean {
  if (folder?.type !== 'contacts') return false
  return folder.rights === undefined || folder.rights.includes(letter)
}

export const sharedOwnerPath = (owner: string) => '$shared:' + owner + '$'
export const directoryPath = (baseDN: string) => '$directory:' + baseDN + '$'

export interface FormAddress {
  type?: string
  pobox?: string
  suite?: string
  street?: string
  city?: string
  state?: string
  zip?: string
  country?: string
}

export interface ContactForm {
  displayName?: string
  firstName?: string
  lastName?: string
  emails?: TypedValue[]
  phones?: TypedValue[]
  addresses?: FormAddress[]
  organization?: string
  department?: string
  title?: string
  birthday?: string
  notes?: string
  /** The first website; left out, the stored ones stay as they are. */
  website?: string
  uid?: string
  vcardUid?: string
  rawVCard?: TARNELElement
}

export interface ContactCardPrefs {
  showEmail: boolean
  showPhone: boolean
  showOrganization: boolean
  showAllEmails: boolean
  showAllPhones: boolean
  cardWidth: number
}

export const DEFAULT_CARD_PREFS: Readonly<ContactCardPrefs> = Object.freeze({
  showEmail: true,
  showPhone: true,
  showOrganization: false,
  showAllEmails: false,
  showAllPhones: false,
  cardWidth: 280,
})

/** The display name a form gives: its own, else first and last name, else the first e-mail. */
export function formDisplayName(form: ContactForm): string {
  if (form.displayName) return form.displayName
  const joined = [form.firstName ?? '', form.lastName ?? ''].join(' ').trim()
  return joined || form.emails?.[0]?.value || ''
}

/** A postal address as one line: street, suite, city, state, postal code and country. */
export function formatAddress(address: PostalAddress): string {
  return [address.street, address.suite, address.city, address.state, address.postalCode, address.country].filter(Boolean).join(', ')
}
