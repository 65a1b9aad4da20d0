// The account's preferences: read once after each login or resume, cached over
// fixed defaults, and answered through typed getters.
import { processDirectoryBooks, processPrefsResponse, serializeXmlNode } from './engine/protocol'
import { getTARNELClient, xmlEscape, type TARNELElement } from './tarnel'

export { xmlEscape }

/** A preference value: text ("YES"/"NO" for switches), or the DirectoryBooks element. */
export type PrefValue = string | TARNELElement
export type Prefs = Record<string, PrefValue>

export interface MailboxSort {
  field: 'INTERNALDATE' | 'From' | 'Subject' | 'SIZE'
  order: 'asc' | 'desc'
}

export interface Signature {
  name: string
  text: string
}

export const PREF_DEFAULTS: Readonly<Record<string, string>> = Object.freeze({
  DraftsBox: 'Drafts',
  SentBox: 'Sent Items',
  TrashBox: 'Trash',
  JunkBox: 'Junk',
  ArchiveBox: 'Archive',
  OutboxDisplay: 'Outbox',
  HistoryBox: 'History',
  ContactsBox: 'Contacts',
  CalendarBox: 'Calendar',
  TasksBox: 'Tasks',
  NotesBox: 'Notes',
  Language: '',
  Signature: '',
  InboxDisplay: '',
  FoldersPageSize: '50',
  MarkAsReadTimeout: '0',
  UseHTMLCompose: 'YES',
  AutoSavePeriod: '60',
  AutoNotifyWhenRead: 'NO',
  AutoNotifyWhenDelivered: 'NO',
  ForwardMessagesInline: 'NO',
  SignatureOnTop: 'YES',
  VadsSignatures: '[]',
  RealName: '',
  AccountName: '',
  VadsContactsCardPrefs: '',
  EnableDomainBooks: 'YES',
  DirectoryBooks: '',
  RecentAddressesDataset: 'YES',
  CollaboraUrl: '',
  WopiBridgeUrl: '',
})

let cached: Prefs | null = null
let mailboxSorts = new Map<string, MailboxSort>()

export async function readPrefs(): Promise<Prefs> {
  const { data } = await getTARNELClient().request('prefsRead')
  const answer = processPrefsResponse<{
    prefs?: Prefs
    mailboxesSort?: Record<string, MailboxSort>
  }>(data)
  // The second factor's secret is no setting the page needs; it stays out of the cache.
  cached = { ...PREF_DEFAULTS, ...(answer.prefs ?? {}) }
  delete cached.TOTP
  mailboxSorts = new Map(Object.entries(answer.mailboxesSort ?? {}))
  return cached
}

// A preference's name stands as an element name in prefsStore; any other text
// could change the request's structure.
const PREF_NAME = /^[A-Za-z_][A-Za-z0-9_.-]*$/

export function isPrefName(name: string): boolean {
  return PREF_NAME.test(name)
}

/**
 * One preference as prefsStore writes it: its text escaped, an empty value as
 * the empty element; a structured one (DirectoryBooks) as it was read.
 */
function prefElementXml(name: string, value: PrefValue | undefined): string {
  if (value !== undefined && typeof value !== 'string') return serializeXmlNode({ ...value, _tagName: name })
  return value ? '<' + name + '>' + xmlEscape(value) + '</' + name + '>' : '<' + name + '/>'
}

/** Writes the given preferences, in this order, in one prefsStore request. */
export async function storePrefs(entries: readonly (readonly [string, PrefValue | undefined])[]): Promise<void> {
  const invalid = entries.find(([name]) => !isPrefName(name))
  if (invalid) throw new Error('Invalid preference name: ' + invalid[0])
  if (entries.length === 0) return
  const body = entries.map(([name, value]) => prefElementXml(name, value)).join('')
  await getTARNELClient().request('prefsStore', { body })
}

/** `storePrefs` while the page is being left: sent to outlive the page, its answer unread. */
export function storePrefsOnLeave(entries: readonly (readonly [string, PrefValue | undefined])[]): void {
  if (entries.length === 0 || !entries.every(([name]) => isPrefName(name))) return
  getTARNELClient().requestOnLeave('prefsStore', { body: entries.map(([name, value]) => prefElementXml(name, value)).join('') })
}

export function getPrefs(): Prefs {
  return cached ?? { ...PREF_DEFAULTS }
}

export function updateCachedPref(name: string, value: PrefValue): void {
  if (cached) cached[name] = value
}

export function clearPrefsCache(): void {
  cached = null
  mailboxSorts = new Map()
}

/** A preference as text; the empty text for a missing or structured one. */
export function prefText(name: string): string {
  const value = getPrefs()[name]
  return typeof value === 'string' ? value : ''
}

export function getNonMailMailboxPaths(): string[] {
  return ['ContactsBox', 'CalendarBox', 'TasksBox', 'NotesBox'].map(prefText).filter((path) => path !== '')
}

export function isNonMailMailbox(path: string): boolean {
  return getNonMailMailboxPaths().some((root) => path === root || path.startsWith(root + '/'))
}

const MAILBOX_ROLES: [string, string][] = [
  ['DraftsBox', 'drafts'],
  ['SentBox', 'sent'],
  ['TrashBox', 'trash'],
  ['JunkBox', 'junk'],
  ['ArchiveBox', 'archive'],
  ['OutboxDisplay', 'outbox'],
]

export function getMailboxType(path: string): string {
  if (path === 'INBOX') return 'inbox'
  for (const [pref, type] of MAILBOX_ROLES) {
    if (prefText(pref) === path) return type
  }
  return 'folder'
}

export function getAutoSavePeriod(): number {
  const value = prefText('AutoSavePeriod') || '60'
  const leading = parseInt(value, 10)
  if (Number.isNaN(leading)) return 60
  return value.endsWith('m') ? leading * 60 : leading
}

export function autoRequestReadReceipt(): boolean {
  return prefText('AutoNotifyWhenRead') === 'YES'
}

export function autoRequestDeliveryReceipt(): boolean {
  return prefText('AutoNotifyWhenDelivered') === 'YES'
}

export function getSignatures(): Signature[] {
  const list: Signature[] = []
  const text = prefText('HTMLSignature') || prefText('Signature')
  if (text) {
    const isHtml = /<[a-z][\s\S]*>/i.test(text)
    list.push({ name: 'Default', text: isHtml ? text : text.replace(/\n/g, '<br>') })
  }
  list.push(...parseSignatureList(prefText('VadsSignatures')))
  return list
}

/** The signatures of the VadsSignatures preference; none when it is no readable JSON list. */
export function parseSignatureList(text: string): Signature[] {
  try {
    const list: unknown = JSON.parse(text || '[]')
    return Array.isArray(list) ? (list as Signature[]) : []
  } catch {
    return []
  }
}

export function getRealName(): string {
  return prefText('RealName')
}

export function getAccountName(): string {
  return prefText('AccountName')
}

export interface DirectoryBook {
  name: string
  baseDN: string
}

export function getDirectoryBooks(): DirectoryBook[] {
  const prefs = getPrefs()
  const input = { directoryBooks: prefs.DirectoryBooks, enableDomainBooks: prefs.EnableDomainBooks }
  return processDirectoryBooks<DirectoryBook>(input)
}

export function getMailboxSort(path: string): MailboxSort {
  return mailboxSorts.get(path) ?? { field: 'INTERNALDATE', order: 'desc' }
}

/**
 * Stores one mailbox's sort order; the server always receives the whole map.
 * Field and order are escaped too: the map's other entries are the server's
 * own texts, whatever they hold.
 */
export async function saveMailboxSort(path: string, sort: MailboxSort): Promise<void> {
  mailboxSorts.set(path, { field: sort.field, order: sort.order })
  let body = '<MailboxesSort>'
  for (const [mailbox, entry] of mailboxSorts) {
    body +=
      '<subKey key="' +
      xmlEscape(mailbox) +
      '">' +
      '<subKey key="field">' +
      xmlEscape(entry.field) +
      '</subKey>' +
      '<subKey key="order">' +
      xmlEscape(entry.order) +
      '</subKey>' +
      '</subKey>'
  }
  body += '</MailboxesSort>'
  await getTARNELClient().request('prefsStore', { body })
}
