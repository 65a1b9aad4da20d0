// The mail view's mailbox tree: the user's own mail mailboxes from the
// server's list, nested by the engine, and after them one branch with the
// other users' folders the user subscribed to.
import { buildMailboxTree } from '../../core/engine/mailboxes'
import { getMailboxType, isNonMailMailbox, prefText } from '../../core/prefs'
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'

/** Mailbox classes of calendars, contacts, tasks and notes: never part of the mail tree. */
export const NON_MAIL_CLASSES: readonly string[] = Object.freeze([
  'IPF.Contact',
  'IPF.Appointment',
  'IPF.Task',
  'IPF.StickyNote',
  'IPF.Appointment.MeetingPlanner',
])

/** The top-level order of the special mailboxes; the rest follow by name. */
export const SPECIAL_FOLDER_ORDER: Readonly<Record<string, number>> = Object.freeze({ inbox: 0, drafts: 1, sent: 2, trash: 3, junk: 4 })

export const SHARED_ROOT_PATH = '$shared$'

export interface MailboxEntry {
  name: string
  path: string
  messages: number
  unseen: number
  mailboxClass: string
  type: string
  encrypted?: boolean
  owner?: string
}

export interface MailboxNode extends MailboxEntry {
  children: MailboxNode[]
  isSharedRoot?: boolean
  isOwnerNode?: boolean
}

function count(value: unknown): number {
  const number = typeof value === 'string' ? Number.parseInt(value, 10) : Number.NaN
  return Number.isNaN(number) ? 0 : number
}

function lastPart(path: string): string {
  return path.split('/').pop() || path
}

async function listMailboxes(filter: string, pureFolder: 'yes' | 'no'): Promise<TARNELElement[]> {
  const { data } = await getTARNELClient().request('mailboxList', { filter, pureFolder })
  return data.filter((element) => element._tagName === 'mailbox')
}

function isNonMailClass(mailboxClass: string): boolean {
  return mailboxClass !== '' && NON_MAIL_CLASSES.includes(mailboxClass)
}

function ownEntry(element: TARNELElement): MailboxEntry | null {
  const path = element.mailbox
  if (typeof path !== 'string' || path.startsWith('~')) return null
  const mailboxClass = typeof element.Class === 'string' ? element.Class : ''
  if (isNonMailClass(mailboxClass) || isNonMailMailbox(path)) return null
  const type = getMailboxType(path)
  let name = lastPart(path)
  if (path === 'INBOX' && prefText('InboxDisplay')) name = prefText('InboxDisplay')
  else if (type === 'sent' && prefText('OutboxDisplay')) name = prefText('OutboxDisplay')
  return {
    name,
    path,
    messages: count(element.Messages ?? element.messages),
    unseen: count(element.Unseen ?? element.unseen),
    mailboxClass,
    type,
    encrypted: element.Encrypted === 'YES',
  }
}

/** The subscribed path's owner, with the signed-in user's domain when it names none. */
function qualifiedSubscription(path: string): { owner: string; queryPath: string } {
  const slash = path.indexOf('/')
  const bare = path.slice(1, slash < 0 ? undefined : slash) || 'unknown'
  const userName = getTARNELClient().getUserName()
  const at = userName.indexOf('@')
  if (bare.includes('@') || at < 0 || at === userName.length - 1) return { owner: bare, queryPath: path }
  const owner = bare + '@' + userName.slice(at + 1)
  return { owner, queryPath: path.replace('~' + bare + '/', '~' + owner + '/') }
}

/** The subscribed folders of other users by owner, owners in order of first appearance. */
async function subscribedFolders(ownPaths: ReadonlySet<string>): Promise<Map<string, MailboxEntry[]>> {
  const owners = new Map<string, MailboxEntry[]>()
  try {
    const client = getTARNELClient()
    const { data } = await client.request('mailboxSubList', {})
    for (const subscription of data) {
      const path = subscription.mailbox
      if (subscription._tagName !== 'mailboxSubscription' || typeof path !== 'string') continue
      if (!path.startsWith('~') || ownPaths.has(path)) continue
      const { owner, queryPath } = qualifiedSubscription(path)
      let found: TARNELElement[]
      try {
        found = await listMailboxes(queryPath, 'no')
      } catch {
        // The folder is gone or no longer shared: forget the subscription.
        await client
          .request('mailboxSubUpdate', {
            requestBody: client.formRequestBody({ xml: { node: 'mailboxSubscription', atts: { mailbox: path, mode: 'remove' } } }),
          })
          .catch(() => undefined)
        continue
      }
      for (const element of found) {
        const folderPath = typeof element.mailbox === 'string' ? element.mailbox : path
        const mailboxClass = typeof element.Class === 'string' ? element.Class : ''
        if (isNonMailClass(mailboxClass) || ownPaths.has(folderPath)) continue
        const list = owners.get(owner) ?? []
        list.push({
          name: lastPart(folderPath),
          path: folderPath,
          messages: count(element.Messages ?? element.messages),
          unseen: count(element.Unseen ?? element.unseen),
          mailboxClass,
          type: 'folder',
          owner,
        })
        owners.set(owner, list)
      }
    }
  } catch {
    // The shared branch shows what was found before the failure.
  }
  return owners
}

function sharedBranch(owners: Map<string, MailboxEntry[]>): MailboxNode {
  const children: MailboxNode[] = [...owners].map(([owner, folders]) => ({
    name: owner.split('@')[0]!,
    path: '$shared:' + owner + '$',
    messages: 0,
    unseen: folders.reduce((sum, folder) => sum + folder.unseen, 0),
    mailboxClass: '',
    type: 'shared-owner',
    owner,
    isOwnerNode: true,
    children: folders.map((folder) => ({ ...folder, children: [] })),
  }))
  return {
    name: 'Shared Folders',
    path: SHARED_ROOT_PATH,
    messages: 0,
    unseen: children.reduce((sum, child) => sum + child.unseen, 0),
    mailboxClass: '',
    type: 'shared-root',
    isSharedRoot: true,
    children,
  }
}

/** The tree of the user's mail mailboxes; fails when the server's own list cannot be read. */
export async function loadMailboxTree(): Promise<MailboxNode[]> {
  const topLevel = await listMailboxes('%', 'yes')
  const secondLevel = await listMailboxes('%/%', 'yes')
  // Every deeper level too, or a mailbox there could never be opened; a server
  // that refuses this listing still gives the tree its first two levels.
  const deeper = await listMailboxes('%/%/*', 'yes').catch(() => [])
  const entries = [...topLevel, ...secondLevel, ...deeper].map(ownEntry).filter((entry): entry is MailboxEntry => entry !== null)
  const owners = await subscribedFolders(new Set(entries.map((entry) => entry.path)))
  const tree = buildMailboxTree<MailboxNode>(entries, SPECIAL_FOLDER_ORDER)
  if (owners.size > 0) tree.push(sharedBranch(owners))
  return tree
}

/** The first node with this path, depth-first (a node before its children). */
export function findMailboxNode(nodes: readonly MailboxNode[], path: string): MailboxNode | undefined {
  for (const node of nodes) {
    if (node.path === path) return node
    const found = findMailboxNode(node.children ?? [], path)
    if (found) return found
  }
  return undefined
}
