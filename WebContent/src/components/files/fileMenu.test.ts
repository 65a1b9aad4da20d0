import { describe, expect, it } from 'vitest'
import type { FileViewItem } from '../../services/files/fileItems'
import { fileMenuEntries } from './fileMenu'

const item = (path: string, isDirectory = false): FileViewItem => ({
  name: path.slice(path.lastIndexOf('/') + 1),
  path,
  type: isDirectory ? 'directory' : 'file',
  size: 1,
  isDirectory,
  isShared: false,
  hasACL: false,
  hasPublicLink: false,
})
const actions = (entry: FileViewItem, clipboardHasEntries = false, canEdit = false) =>
  fileMenuEntries(entry, { clipboardHasEntries, canEdit }).map((e) => e.action)

describe("an item's context menu", () => {
  it.each([
    ['a folder', item('/Docs', true), false, false, ['open', 'share', 'permissions', 'rename', 'delete']],
    ['a viewable file', item('/a.pdf'), false, false, ['view', 'download', 'copyAsAttachment', 'share', 'lock', 'permissions', 'rename', 'delete']],
    [
      'a file while the clipboard holds entries',
      item('/a.zip'),
      true,
      false,
      ['download', 'copyAsAttachment', 'addToClipboard', 'share', 'lock', 'permissions', 'rename', 'delete'],
    ],
    [
      'a document the editor can open',
      item('/a.docx'),
      false,
      true,
      ['edit', 'download', 'copyAsAttachment', 'share', 'lock', 'permissions', 'rename', 'delete'],
    ],
    ["another user's folder", item('~bob/Shared', true), false, false, ['open', 'share', 'permissions', 'rename', 'delete', 'unsubscribe']],
  ])('offers for %s only what applies, in order', (_, entry, clipboard, canEdit, expected) => {
    expect(actions(entry, clipboard, canEdit)).toEqual(expected)
  })
})
