import { describe, expect, it } from 'vitest'
import type { MailboxNode } from '../../../services/mail/mailboxes'
import { mailboxMenuActions, placeInWindow } from './mailboxMenu'

const node = (path: string, type = 'folder'): MailboxNode => ({ path, name: path, type, messages: 0, unseen: 0, mailboxClass: '', children: [] })

describe('the actions a mailbox offers', () => {
  it.each([
    [node('Projects'), ['favorite', 'newSubfolder', 'rename', 'share', 'delete']],
    [node('INBOX', 'inbox'), ['favorite', 'newSubfolder', 'share']],
    [node('Drafts', 'drafts'), ['favorite', 'newSubfolder', 'share']],
    [node('Sent Items', 'sent'), ['favorite', 'newSubfolder', 'share']],
    [node('Junk', 'junk'), ['favorite', 'newSubfolder', 'share']],
    [node('Trash', 'trash'), ['favorite', 'newSubfolder', 'share', 'emptyTrash']],
    [node('~bob/Team'), ['favorite', 'newSubfolder']],
  ])('%j offers %j', (mailbox, actions) => {
    expect(mailboxMenuActions(mailbox)).toEqual(actions)
  })
})

describe('a context menu near the window edges', () => {
  it.each([
    [
      [100, 100],
      [100, 100],
    ],
    [
      [950, 100],
      [796, 100],
    ],
    [
      [100, 700],
      [100, 496],
    ],
    [
      [950, 700],
      [796, 496],
    ],
  ])('drawn at %j stands at %j', ([x, y], expected) => {
    const placed = placeInWindow(x!, y!, 200, 300, 1000, 800)
    expect([placed.x, placed.y]).toEqual(expected)
  })

  it('never leaves the window on the left or top', () => {
    expect(placeInWindow(50, 50, 400, 400, 300, 300)).toEqual({ x: 0, y: 0 })
  })
})
