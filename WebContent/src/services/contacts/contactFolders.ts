// The address books of the sidebar: the own contacts mailbox with its
// sub-books, other top-level contacts mailboxes, the directory books, the
// shared books of other users the user subscribed to, and the recent
// addresses. A listing that fails leaves the list at what was gathered.
import { getDirectoryBooks } from '../core/prefs'
import { listSharedSubscriptions } from '../settings/sharing'
import { getTARNELClient, type TARNELElement } from '../core/tarnel'
import { DEFAULT_DIRECTORY_PATH, directoryPath, RECENT_PATH, SHARED_ROOT_PATH, sharedOwnerPath, type ContactFolder } from './contactRecords'
import { contactsBoxName } from './contactAppend'

const CONTACT_CLASS = 'IPF.Contact'

interface ListedMailbox {
  path: string
  messages: number
  mailboxClass: string
}

function listed(data: readonly TARNELElement[]): ListedMailbox[] {
  return data
    .filter((item) => item._tagName === 'mailbox' && typeof item.mailbox === 'string' && item.mailbox !== '')
    .map((item) => ({
      path: item.mailbox as string,
      messages: Number.parseInt(typeof item.Messages === 'string' ? item.Messages : '0', 10) || 0,
      mailboxClass: typeof item.Class === 'string' ? item.Class : '',
    }))
}

async function listMailboxes(filter: string, mailboxClass?: string): Promise<ListedMailbox[]> {
  const { data } = await getTARNELClient().request('mailboxList', { filter, pureFolder: 'no', mailboxClass })
  return listed(data)
}

const lastSegment = (path: string) => path.slice(path.lastIndexOf('/') + 1)
const parentOf = (path: string) => path.slice(0, Math.max(0, path.lastIndexOf('/')))
const depthOf = (path: string) => path.split('/').length - 1

/** The owner of a shared path "~owner/…", with the session's domain when it names none. */
export function sharedOwner(path: string, userName: string): string {
  const slash = path.indexOf('/')
  const owner = path.slice(1, slash < 0 ? undefined : slash) || 'unknown'
  if (owner.includes('@')) return owner
  const at = userName.indexOf('@')
  return at < 0 ? owner : owner + userName.slice(at)
}

async function ownBooks(expanded: ReadonlySet<string>): Promise<ContactFolder[]> {
  const own = contactsBoxName()
  const tops: ListedMailbox[] = []
  const subs = new Map<string, ListedMailbox>()
  let ownCount = 0
  try {
    for (const mailbox of await listMailboxes('%', CONTACT_CLASS)) {
      if (mailbox.path === own) ownCount = mailbox.messages
      else if (mailbox.path !== SHARED_ROOT_PATH && !mailbox.path.startsWith('~')) tops.push(mailbox)
    }
    for (const filter of [own + '/%', own + '/%/%']) {
      for (const mailbox of await listMailboxes(filter, CONTACT_CLASS)) subs.set(mailbox.path, mailbox)
    }
    for (const top of tops) {
      for (const filter of [top.path + '/%', top.path + '/%/%']) {
        try {
          for (const mailbox of await listMailboxes(filter, CONTACT_CLASS)) subs.set(mailbox.path, mailbox)
        } catch {
          // a book whose sub-books cannot be listed is shown without them
        }
      }
    }
  } catch {
    // what was gathered is shown
  }
  const subFolder = (mailbox: ListedMailbox): ContactFolder => ({
    path: mailbox.path,
    name: lastSegment(mailbox.path),
    type: 'contacts',
    count: mailbox.messages,
    depth: depthOf(mailbox.path),
    parentPath: parentOf(mailbox.path),
  })
  const below = (root: string) =>
    [...subs.values()].filter((mailbox) => mailbox.path.startsWith(root + '/')).sort((a, b) => a.path.localeCompare(b.path))
  const folders: ContactFolder[] = [{ path: own, name: own, type: 'contacts', count: ownCount, depth: 0 }, ...below(own).map(subFolder)]
  for (const top of tops) {
    folders.push({ path: top.path, name: top.path, type: 'contacts', count: top.messages, depth: 0 }, ...below(top.path).map(subFolder))
  }
  for (const folder of folders) {
    folder.hasChildren = folders.some((other) => other.parentPath === folder.path)
    folder.expanded = expanded.has(folder.path)
  }
  return folders
}

function directoryBooks(): ContactFolder[] {
  let books: { name: string; baseDN: string }[] = []
  try {
    books = getDirectoryBooks()
  } catch {
    books = []
  }
  if (books.length === 0) return [{ path: DEFAULT_DIRECTORY_PATH, name: 'Domain Directory', type: 'domain', count: 0, depth: 0, baseDN: '$domain$' }]
  return books.map((book) => ({ path: directoryPath(book.baseDN), name: book.name, type: 'domain', count: 0, depth: 0, baseDN: book.baseDN }))
}

async function sharedBooks(known: ReadonlySet<string>, expanded: ReadonlySet<string>): Promise<ContactFolder | null> {
  const client = getTARNELClient()
  const subscriptions: string[] = []
  const rightsOf = new Map<string, string>()
  try {
    for (const entry of await listSharedSubscriptions()) {
      if (!entry.mailbox.startsWith('~')) continue
      subscriptions.push(entry.mailbox)
      if (entry.rights !== undefined) rightsOf.set(entry.mailbox, entry.rights)
    }
  } catch {
    return null
  }
  const owners = new Map<string, ContactFolder>()
  for (const subscription of subscriptions) {
    if (known.has(subscription)) continue
    try {
      for (const mailbox of await listMailboxes(subscription)) {
        if (mailbox.mailboxClass !== CONTACT_CLASS) continue
        const owner = sharedOwner(mailbox.path, client.getUserName())
        const ownerPath = sharedOwnerPath(owner)
        const entry = owners.get(ownerPath) ?? {
          path: ownerPath,
          name: owner.slice(0, owner.indexOf('@') < 0 ? undefined : owner.indexOf('@')),
          type: 'shared-owner' as const,
          count: 0,
          depth: 1,
          owner,
          children: [],
          expanded: expanded.has(ownerPath),
          hasChildren: true,
        }
        if (entry.children!.some((book) => book.path === mailbox.path)) continue
        const book: ContactFolder = {
          path: mailbox.path,
          name: lastSegment(mailbox.path),
          type: 'contacts',
          count: mailbox.messages,
          depth: 2,
          owner,
        }
        const rights = rightsOf.get(mailbox.path) ?? rightsOf.get(subscription)
        if (rights !== undefined) book.rights = rights
        entry.children!.push(book)
        entry.count += mailbox.messages
        owners.set(ownerPath, entry)
      }
    } catch {
      // a subscription that no longer resolves is left out
    }
  }
  if (owners.size === 0) return null
  const children = [...owners.values()]
  return {
    path: SHARED_ROOT_PATH,
    name: 'Shared Folders',
    type: 'shared-root',
    count: children.reduce((sum, owner) => sum + owner.count, 0),
    depth: 0,
    children,
    hasChildren: true,
    expanded: expanded.has(SHARED_ROOT_PATH),
  }
}

/** Every address book of the sidebar, in the order it shows them. */
export async function buildContactFolders(expanded: ReadonlySet<string>): Promise<ContactFolder[]> {
  const folders = await ownBooks(expanded)
  folders.push(...directoryBooks())
  const shared = await sharedBooks(new Set(folders.map((folder) => folder.path)), expanded)
  if (shared) folders.push(shared)
  folders.push({ path: RECENT_PATH, name: 'Recent', type: 'recent', count: 0, depth: 0 })
  return folders
}

/** The folders the sidebar shows: none below a collapsed book, shared entries only when opened. */
export function visibleContactFolders(folders: readonly ContactFolder[]): ContactFolder[] {
  const byPath = new Map(folders.map((folder) => [folder.path, folder]))
  const hidden = (folder: ContactFolder) => {
    let path = folder.path
    for (let cut = path.lastIndexOf('/'); cut > 0; cut = path.lastIndexOf('/')) {
      path = path.slice(0, cut)
      const ancestor = byPath.get(path)
      if (ancestor?.hasChildren && !ancestor.expanded) return true
    }
    return false
  }
  const out: ContactFolder[] = []
  const addShared = (folder: ContactFolder) => {
    out.push(folder)
    if (folder.expanded) for (const child of folder.children ?? []) addShared(child)
  }
  for (const folder of folders) {
    if (folder.type === 'shared-root' || folder.type === 'shared-owner') addShared(folder)
    else if (!hidden(folder)) out.push(folder)
  }
  return out
}
