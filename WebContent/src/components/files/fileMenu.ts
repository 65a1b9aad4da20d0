// The entries of an item's context menu, in their order, each only where it applies.
import { isPreviewableFile } from '../../services/files'
import type { DocumentKind } from '../../services/files/documentTemplates'
import type { FileViewItem } from '../../services/files/fileItems'

/** What the "New" menu makes. */
export type NewKind = 'folder' | DocumentKind

export type FileMenuAction =
  | 'open'
  | 'view'
  | 'edit'
  | 'download'
  | 'copyAsAttachment'
  | 'addToClipboard'
  | 'share'
  | 'lock'
  | 'permissions'
  | 'rename'
  | 'delete'
  | 'unsubscribe'

export interface FileMenuEntry {
  action: FileMenuAction
  key: string
}

export interface FileMenuContext {
  /** The attachment clipboard holds entries, so a file can be added to them. */
  clipboardHasEntries: boolean
  /** The document editor can open this item (office documents while the editor is there). */
  canEdit: boolean
}

export function fileMenuEntries(item: FileViewItem, context: FileMenuContext): FileMenuEntry[] {
  const entries: FileMenuEntry[] = []
  const add = (action: FileMenuAction, key: string, when = true) => {
    if (when) entries.push({ action, key })
  }
  const isFile = !item.isDirectory
  add('open', 'files.open', item.isDirectory)
  add('view', 'files.viewInBrowser', isFile && isPreviewableFile(item.name))
  add('edit', 'files.editInCollabora', isFile && context.canEdit)
  add('download', 'files.download', isFile)
  add('copyAsAttachment', 'files.copyAsAttachment', isFile)
  add('addToClipboard', 'files.addToClipboard', isFile && context.clipboardHasEntries)
  add('share', 'files.share')
  add('lock', 'files.lockUnlock', isFile)
  add('permissions', 'files.permissions')
  add('rename', 'common.rename')
  add('delete', 'common.delete')
  add('unsubscribe', 'files.unsubscribe', item.path.startsWith('~'))
  return entries
}
