import { describe, expect, it } from 'vitest'
import type { MailboxNode } from '../../../services/mail/mailboxes'
import { mailboxMenuActions } from './mailboxMenu'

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
