// The icon of a mailbox by its kind, shared by both mailbox trees.
import { AlertOctagon, Folder, Inbox, Send, SquarePen, Trash2, Users } from 'lucide-vue-next'
import type { Component } from 'vue'

const ICONS: Record<string, Component> = {
  inbox: Inbox,
  drafts: SquarePen,
  sent: Send,
  trash: Trash2,
  junk: AlertOctagon,
  'shared-root': Users,
  'shared-owner': Users,
}

export function mailboxIcon(type: string): Component {
  return ICONS[type] ?? Folder
}
