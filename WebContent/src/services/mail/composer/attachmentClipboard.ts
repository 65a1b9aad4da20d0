// The attachment clipboard: references to stored message parts and storage files that the
// mail view and the file browser copy and a composer later takes as attachments. It holds
// references only, never bytes, and is forgotten at logout.
import { computed, reactive } from 'vue'
import { registerReset } from '../../core/resetRegistry'

export type ClipboardAttachment =
  | { filename: string; type: string; size: number; serverPath: string }
  | { filename: string; type: string; size: number; partId: string; mailbox: string; uid: number }

export const attachmentClipboard = reactive<ClipboardAttachment[]>([])

export const hasClipboardAttachments = computed(() => attachmentClipboard.length > 0)
export const clipboardAttachmentCount = computed(() => attachmentClipboard.length)

function sameEntry(a: ClipboardAttachment, b: ClipboardAttachment): boolean {
  if ('serverPath' in a || 'serverPath' in b) return 'serverPath' in a && 'serverPath' in b && a.serverPath === b.serverPath
  return a.mailbox === b.mailbox && a.uid === b.uid && a.partId === b.partId
}

/** Replaces the content with a copy of the list (the views' copy command). */
export function setClipboardAttachments(list: readonly ClipboardAttachment[]): void {
  attachmentClipboard.splice(0, attachmentClipboard.length, ...list.map((entry) => ({ ...entry })))
}

/** Appends each entry not present yet (the views' add command). */
export function addClipboardAttachments(list: readonly ClipboardAttachment[]): void {
  for (const entry of list) {
    if (!attachmentClipboard.some((present) => sameEntry(present, entry))) attachmentClipboard.push({ ...entry })
  }
}

/** Returns every entry and empties the clipboard (the composer's paste). */
export function takeClipboardAttachments(): ClipboardAttachment[] {
  return attachmentClipboard.splice(0, attachmentClipboard.length).map((entry) => ({ ...entry }))
}

registerReset('attachmentClipboard', () => {
  attachmentClipboard.splice(0, attachmentClipboard.length)
})
