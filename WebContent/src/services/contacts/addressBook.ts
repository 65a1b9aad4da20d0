// The page's one cache of addresses to complete from: the contacts and groups of
// the own contacts mailbox, the recent addresses the server remembers and the
// domain directory. The composer's address fields, the address-book dialog and
// the message viewer read it; it is filled once and kept until logout.
import { reactive } from 'vue'
import { errorText } from '../core/errorText'
import { prefText } from '../core/prefs'
import { registerReset } from '../core/resetRegistry'
import { getTARNELClient, type TARNELElement } from '../core/tarnel'
import { addressPart } from './addresses'
import { listDirectory } from './directory'

export type RecipientSource = 'contact' | 'group' | 'recent' | 'domain'
export type AddressSource = RecipientSource | 'manual'

export const SOURCE_ICONS: Readonly<Record<AddressSource, string>> = {
  contact: '👤',
  group: '👥',
  recent: '🕐',
  domain: '🏢',
  manual: '',
}

export interface RecipientEntry {
  name: string
  email: string
  source: RecipientSource
  sourceIcon: string
  isGroup?: boolean
  members?: string[]
  memberCount?: number
  uid?: string
}

export interface AutocompleteCache {
  contacts: RecipientEntry[]
  groups: RecipientEntry[]
  recentAddresses: RecipientEntry[]
  domainDirectory: RecipientEntry[]
  loaded: boolean
  loading: boolean
}

export interface AddressSourceInfo {
  source: AddressSource
  name?: string
  icon: string
}

const SEARCH_LIMIT = 10
const RECENT_LIMIT = 50
const CONTACTS_BROWSE_LAST_INDEX = 499
const WAIT_POLL_MS = 100
const WAIT_LIMIT_MS = 30000

const autocompleteCache = reactive<AutocompleteCache>({
  contacts: [],
  groups: [],
  recentAddresses: [],
  domainDirectory: [],
  loaded: false,
  loading: false,
})
const groupMembers = new Map<string, string[]>()

function entry(name: string, email: string, source: RecipientSource): RecipientEntry {
  return { name, email, source, sourceIcon: SOURCE_ICONS[source] }
}

const contactsBox = () => prefText('ContactsBox') || 'Contacts'
const isAlreadyError = (error: unknown) => errorText(error, '').includes('already')
const textOf = (element: TARNELElement | undefined) => (typeof element?._text === 'string' ? element._text : '')
const childNamed = (element: TARNELElement, name: string) => element._children?.find((child) => child._tagName === name)

/** Opens the contacts mailbox under a handle of its own; "already open" counts as open. */
async function openContacts(handle: string, fields: readonly string[] = []): Promise<void> {
  const client = getTARNELClient()
  try {
    await client.request('folderOpen', {
      folder: handle,
      mailbox: contactsBox(),
      mailboxClass: 'IPF.Contact',
      sortField: 'Subject',
      requestBody: fields.length ? client.formRequestBody({ xmlList: fields.map((name) => ({ node: 'field', body: { text: name } })) }) : undefined,
    })
  } catch (error) {
    if (!isAlreadyError(error)) throw error
  }
}

async function closeQuietly(handle: string): Promise<void> {
  await getTARNELClient()
    .request('folderClose', { folder: handle })
    .catch(() => undefined)
}

async function loadContacts(): Promise<void> {
  const client = getTARNELClient()
  // A handle of its own: the contacts view may hold the mailbox's usual handle open, and this
  // loader closes what it opened.
  const handle = client.createFolderHandle(contactsBox() + '_autocomplete')
  await openContacts(handle, ['Subject', 'E-To', 'FLAGS'])
  try {
    const { data } = await client.request('folderBrowse', {
      folder: handle,
      requestBody: client.formRequestBody({ xml: { node: 'index', atts: { from: '0', till: String(CONTACTS_BROWSE_LAST_INDEX) } } }),
    })
    for (const report of data) {
      if (report._tagName !== 'folderReport' || typeof report.UID !== 'string') continue
      const subject = textOf(childNamed(report, 'Subject'))
      const address = textOf(childNamed(report, 'E-To')).trim()
      if (address === 'GROUP') {
        autocompleteCache.groups.push({ ...entry(subject || 'Group', '', 'group'), isGroup: true, members: [], memberCount: 0, uid: report.UID })
      } else if (address) {
        autocompleteCache.contacts.push(entry(subject || address, address, 'contact'))
      }
    }
  } finally {
    await closeQuietly(handle)
  }
}

async function loadRecentAddresses(): Promise<void> {
  const { data } = await getTARNELClient().request('datasetList', { dataset: 'RecentAddresses' })
  for (const element of data) {
    if (element._tagName !== 'datasetData') continue
    for (const child of element._children ?? []) {
      const address = textOf(child).trim()
      if (child._tagName === 'subKey' && child.key === 'addressbook.Email' && address.includes('@')) {
        autocompleteCache.recentAddresses.push(entry('', address, 'recent'))
      }
    }
  }
}

async function loadDomainDirectory(): Promise<void> {
  if (prefText('EnableDomainBooks') !== 'YES') return
  const results = await listDirectory({ baseDN: '$domain$', scope: 'sub', limit: 200, fields: ['cn', 'mail', 'displayName'] })
  for (const result of results) {
    const address = result.fields.mail ?? ''
    if (!address.includes('@')) continue
    autocompleteCache.domainDirectory.push(entry(result.fields.displayName || result.fields.cn || address, address, 'domain'))
  }
}

const pause = (ms: number) => new Promise<void>((done) => setTimeout(done, ms))

/** Fills the cache once; later callers share the load. Failed sources contribute nothing. */
export async function loadAutocompleteData(force = false): Promise<AutocompleteCache> {
  if (force) clearAutocompleteCache()
  if (autocompleteCache.loaded) return autocompleteCache
  if (autocompleteCache.loading) {
    for (let waited = 0; !autocompleteCache.loaded && waited < WAIT_LIMIT_MS; waited += WAIT_POLL_MS) await pause(WAIT_POLL_MS)
    return autocompleteCache
  }
  autocompleteCache.loading = true
  await Promise.allSettled([loadContacts(), loadRecentAddresses(), loadDomainDirectory()])
  autocompleteCache.loaded = true
  autocompleteCache.loading = false
  return autocompleteCache
}

/** Up to ten entries whose name or address holds the query: groups, contacts, recent, directory. */
export async function searchRecipients(query: string): Promise<RecipientEntry[]> {
  if (!autocompleteCache.loaded) await loadAutocompleteData()
  const wanted = query.toLowerCase()
  const taken = new Set<string>()
  const found: RecipientEntry[] = []
  const holds = (text: string) => text.toLowerCase().includes(wanted)
  const take = (candidate: RecipientEntry) => {
    const key = candidate.email.toLowerCase()
    if (taken.has(key)) return
    taken.add(key)
    found.push(candidate)
  }
  for (const group of autocompleteCache.groups) if (holds(group.name)) found.push(group)
  for (const contact of autocompleteCache.contacts) if (holds(contact.name) || holds(contact.email)) take(contact)
  for (const recent of autocompleteCache.recentAddresses) if (holds(recent.email)) take(recent)
  for (const person of autocompleteCache.domainDirectory) if (holds(person.name) || holds(person.email)) take(person)
  return found.slice(0, SEARCH_LIMIT)
}

/** Remembers an address the user sent to, first in the recent list; the page keeps it until logout. */
export function addRecentAddress(email: string): void {
  if (!email.includes('@')) return
  const wanted = email.toLowerCase()
  if (autocompleteCache.recentAddresses.some((recent) => recent.email.toLowerCase() === wanted)) return
  autocompleteCache.recentAddresses.unshift(entry('', email, 'recent'))
  if (autocompleteCache.recentAddresses.length > RECENT_LIMIT) autocompleteCache.recentAddresses.pop()
}

export function getAutocompleteCache(): AutocompleteCache {
  return autocompleteCache
}

export function clearAutocompleteCache(): void {
  autocompleteCache.contacts = []
  autocompleteCache.groups = []
  autocompleteCache.recentAddresses = []
  autocompleteCache.domainDirectory = []
  autocompleteCache.loaded = false
  autocompleteCache.loading = false
  groupMembers.clear()
}

function cachedGroup(uid: string): RecipientEntry | undefined {
  return autocompleteCache.groups.find((group) => group.uid === uid)
}

function storeMembers(uid: string, members: string[], group?: RecipientEntry): void {
  groupMembers.set(uid, members)
  for (const target of [group, cachedGroup(uid)]) {
    if (!target) continue
    target.members = [...members]
    target.memberCount = members.length
  }
}

export function registerGroupMembers(uid: string, members: string[] | undefined): void {
  if (!uid || !members) return
  storeMembers(uid, [...members])
}

function memberAddress(member: TARNELElement): string {
  const value = member._children?.find((child) => child._tagName === 'VALUE' && textOf(child).trim())
  return textOf(value ?? member).trim()
}

/** The member texts ("Name <address>" or the address) of a group's read answer, each once. */
export function collectGroupMembers(elements: readonly TARNELElement[]): string[] {
  const members: string[] = []
  const walk = (element: TARNELElement) => {
    if (element._tagName === 'MEMBER') {
      const address = memberAddress(element)
      if (!address.includes('@')) return
      const text = typeof element.CN === 'string' ? element.CN + ' <' + address + '>' : address
      if (!members.includes(text)) members.push(text)
      return
    }
    for (const child of element._children ?? []) walk(child)
  }
  elements.forEach(walk)
  return members
}

async function readGroup(handle: string, uid: string): Promise<string[]> {
  const { data } = await getTARNELClient().request('folderRead', { folder: handle, UID: uid, totalSizeLimit: '100000' })
  return collectGroupMembers(data)
}

/** A group's members, read from the server the first time; empty on any failure. */
export async function loadGroupMembers(group: RecipientEntry): Promise<string[]> {
  if (!group.isGroup || !group.uid) return []
  if (group.members && group.members.length > 0) return group.members
  const known = groupMembers.get(group.uid)
  if (known) {
    storeMembers(group.uid, known, group)
    return known
  }
  const handle = getTARNELClient().createFolderHandle(contactsBox() + '_grp_' + group.uid)
  try {
    await openContacts(handle)
    const members = await readGroup(handle, group.uid)
    storeMembers(group.uid, members, group)
    return members
  } catch {
    return []
  } finally {
    await closeQuietly(handle)
  }
}

/** Reads the members of every cached group not read yet; answers how many were read. */
export async function loadAllGroupMembers(): Promise<number> {
  const pending = autocompleteCache.groups.filter((group) => group.uid && !(group.members && group.members.length > 0))
  if (pending.length === 0) return 0
  const handle = getTARNELClient().createFolderHandle(contactsBox() + '_allGroups')
  try {
    await openContacts(handle)
  } catch {
    return 0
  }
  let count = 0
  for (const group of pending) {
    try {
      storeMembers(group.uid!, await readGroup(handle, group.uid!), group)
      count += 1
    } catch {
      // one unreadable group leaves the others to be read
    }
  }
  await closeQuietly(handle)
  return count
}

export function getUnloadedGroupCount(): number {
  return autocompleteCache.groups.filter((group) => group.uid && !(group.members && group.members.length > 0)).length
}

/** Where an address comes from, for the icon and colour of its chip. */
export function lookupAddressSource(text: string): AddressSourceInfo {
  if (!text) return { source: 'manual', icon: '' }
  const wanted = addressPart(text).toLowerCase()
  const same = (email: string) => email.toLowerCase() === wanted
  const contact = autocompleteCache.contacts.find((candidate) => same(candidate.email))
  if (contact) return { source: 'contact', name: contact.name, icon: SOURCE_ICONS.contact }
  const group = autocompleteCache.groups.find((candidate) => candidate.members?.some((member) => same(addressPart(member))))
  if (group) return { source: 'group', name: group.name, icon: SOURCE_ICONS.group }
  if (autocompleteCache.recentAddresses.some((candidate) => same(candidate.email))) return { source: 'recent', icon: SOURCE_ICONS.recent }
  const person = autocompleteCache.domainDirectory.find((candidate) => same(candidate.email))
  if (person) return { source: 'domain', name: person.name, icon: SOURCE_ICONS.domain }
  return { source: 'manual', icon: '' }
}

registerReset('contacts', clearAutocompleteCache)
