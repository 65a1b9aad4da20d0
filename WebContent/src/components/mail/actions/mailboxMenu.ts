// Which actions a mailbox of the tree offers. Standard mailboxes and other
// users' mailboxes ("~owner/...") are neither renamed nor deleted; other
// users' mailboxes are not shared on by the user either.
import type { MailboxNode } from '../../../services/mail/mailboxes'

const STANDARD_TYPES = new Set(['inbox', 'drafts', 'sent', 'trash', 'junk'])

export type MailboxMenuAction = 'favorite' | 'newSubfolder' | 'rename' | 'share' | 'emptyTrash' | 'delete'

const isOthers = (node: MailboxNode) => node.path.startsWith('~')

export function isRenamable(node: MailboxNode): boolean {
  return !STANDARD_TYPES.has(node.type) && !isOthers(node)
}

export function isGroupingNode(node: MailboxNode): boolean {
  return Boolean(node.isSharedRoot || node.isOwnerNode)
}

/** The menu's entries in their order. */
export function mailboxMenuActions(node: MailboxNode): MailboxMenuAction[] {
  const actions: MailboxMenuAction[] = ['favorite', 'newSubfolder']
  if (isRenamable(node)) actions.push('rename')
  if (!isOthers(node)) actions.push('share')
  if (node.type === 'trash') actions.push('emptyTrash')
  if (isRenamable(node)) actions.push('delete')
  return actions
}
