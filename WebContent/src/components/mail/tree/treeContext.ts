// What every row of a mailbox tree shares with the tree that holds it: the
// expanded paths, the open mailbox, and the tree's answers to clicks, menus
// and drops. Rows nest to any depth, so they reach it by injection.
import type { InjectionKey } from 'vue'
import type { MailboxNode } from '../../../services/mail/mailboxes'

export interface MailboxTreeContext {
  isExpanded: (path: string) => boolean
  isCurrent: (path: string) => boolean
  toggle: (path: string) => void
  open: (node: MailboxNode) => void
  openMenu: (event: MouseEvent, node: MailboxNode) => void
  dragOver: (event: DragEvent, node: MailboxNode) => void
  dragLeave: (event: DragEvent) => void
  drop: (event: DragEvent, node: MailboxNode) => void
}

export const MAILBOX_TREE: InjectionKey<MailboxTreeContext> = Symbol('mailbox tree')
