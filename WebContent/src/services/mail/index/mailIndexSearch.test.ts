import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { buildMailDb, sqlJsForTests, type MailDbSpec } from '../../../testing/sqlJs'
import type { SqlDatabase } from '../../core/sqliteIndex/sqlJs'
import { filterMailIndex, getAttachmentContentMatches, searchMailIndex, searchMailIndexByFlag } from './mailIndexSearch'
import { setIndexDatabase } from './mailIndexState'

const INDEX: MailDbSpec = {
  rows: [
    {
      mailbox: 'INBOX',
      uid: 1,
      date: 1700000300,
      subject: 'Quarterly report',
      sender: 'Ann <ann@x>',
      recipient: 'me@x',
      body: 'numbers attached',
      attachments: 'q3.pdf',
      flags: 'Seen',
      size: '2048',
    },
    {
      mailbox: 'INBOX',
      uid: 2,
      date: 1700000200,
      subject: 'Lunch',
      sender: 'Bo <bo@x>',
      recipient: 'me@x',
      body: 'report to the canteen',
      flags: 'Flagged $Label1',
    },
    { mailbox: `Bob's "stuff"`, uid: 3, date: 1700000100, subject: 'Old report', sender: 'Cy <cy@x>', attachments: 'notes.TXT; scan.jpg', flags: '' },
    { mailbox: 'Archive', uid: 4, date: 1700000000, subject: 'Invoice', sender: 'Shop <shop@x>', attachments: '', flags: 'Seen $HasAttachment' },
  ],
  attachmentRows: [
    { mailbox: 'INBOX', uid: 1, filename: 'q3.pdf', extension: 'pdf', content: 'revenue grew in the north' },
    { mailbox: 'Archive', uid: 4, filename: 'invoice.pdf', extension: 'pdf', content: 'total due: 40 EUR' },
    { mailbox: 'Archive', uid: 4, filename: 'terms.pdf', extension: 'pdf', content: 'Total liability' },
  ],
}

let db: SqlDatabase

async function useIndex(spec: MailDbSpec): Promise<void> {
  const SQL = await sqlJsForTests()
  db = new SQL.Database(await buildMailDb(spec))
  setIndexDatabase(db)
}

beforeEach(() => useIndex(INDEX))
afterEach(() => {
  setIndexDatabase(null)
  db.close()
})

const uids = (results: { mailbox: string; uid: string }[]) => results.map((result) => `${result.mailbox}:${result.uid}`)

describe('searching by words', () => {
  it.each([
    ['every column, newest first', 'report', '', ['INBOX:1', 'INBOX:2', `Bob's "stuff":3`]],
    ['the subject only', 'report', 'Subject', ['INBOX:1', `Bob's "stuff":3`]],
    ['the sender', 'bo', 'From', ['INBOX:2']],
    ['the recipient', 'me', 'To', ['INBOX:1', 'INBOX:2']],
    ['the body', 'canteen', 'Body', ['INBOX:2']],
    ['all words must match', 'report canteen', '', ['INBOX:2']],
  ])('searches %s', (_, query, field, expected) => {
    expect(uids(searchMailIndex(query, { field }))).toEqual(expected)
  })

  it('keeps to the limit', () => {
    expect(uids(searchMailIndex('report', { limit: 1 }))).toEqual(['INBOX:1'])
  })

  it('matches mailbox names with quotes and apostrophes exactly, and every mailbox with "$AllMail"', () => {
    expect(uids(searchMailIndex('report', { mailboxes: [`Bob's "stuff"`] }))).toEqual([`Bob's "stuff":3`])
    expect(uids(searchMailIndex('report', { mailboxes: [`Bob's`] }))).toEqual([])
    expect(searchMailIndex('report', { mailboxes: ['Archive', '$AllMail'] })).toHaveLength(3)
    expect(searchMailIndex('report', { mailboxes: [] })).toHaveLength(3)
  })

  it('runs no SQL for a query of operators only, and answers nothing without an open index', () => {
    const prepare = vi.spyOn(db, 'prepare')
    expect(searchMailIndex('AND OR NOT')).toEqual([])
    expect(prepare).not.toHaveBeenCalled()
    setIndexDatabase(null)
    expect(searchMailIndex('report')).toEqual([])
    expect(filterMailIndex({ unread: true })).toEqual([])
  })

  it.each([
    ['a "^" that would anchor a word to the start of a column', '^report', ['INBOX:1', 'INBOX:2', `Bob's "stuff":3`]],
    ['punctuation inside a word', 'report.canteen', ['INBOX:2']],
  ])('takes the words of the query as plain words, even with %s', (_, query, expected) => {
    expect(uids(searchMailIndex(query))).toEqual(expected)
  })

  it('runs no SQL for a query of match syntax only', () => {
    const prepare = vi.spyOn(db, 'prepare')
    expect(searchMailIndex('^ - NEAR/', { field: 'Subject' })).toEqual([])
    expect(searchMailIndex('^', { field: 'AttachmentName' })).toEqual([])
    expect(prepare.mock.calls.map(([sql]) => sql).filter((sql) => sql.includes('MATCH'))).toEqual([])
  })

  it('answers what it found before a failure', () => {
    expect(searchMailIndex('report', { field: 'Subject' })).toHaveLength(2)
    vi.spyOn(db, 'prepare').mockImplementation(() => {
      throw new Error('database disk image is malformed')
    })
    expect(searchMailIndex('report')).toEqual([])
  })
})

describe('searching attachments', () => {
  it('finds messages by attachment type through the attachment rows and the listed names', () => {
    expect(uids(searchMailIndex('PDF', { field: 'AttachmentName' }))).toEqual(['INBOX:1', 'Archive:4'])
    expect(uids(searchMailIndex('txt', { field: 'AttachmentName' }))).toEqual([`Bob's "stuff":3`])
    expect(uids(searchMailIndex('pdf', { field: 'AttachmentName', mailboxes: ['Archive'] }))).toEqual(['Archive:4'])
  })

  it('finds messages by attachment content and keeps the matching file names', () => {
    expect(uids(searchMailIndex('TOTAL', { field: 'Attachment' }))).toEqual(['Archive:4'])
    expect(getAttachmentContentMatches()).toEqual(new Map([['Archive:4', ['invoice.pdf', 'terms.pdf']]]))
    expect(searchMailIndex('nowhere', { field: 'Attachment' })).toEqual([])
    expect(getAttachmentContentMatches().size).toBe(0)
  })

  it.each([
    ['"%"', '%', []],
    ['"_"', 'tot_l', []],
    ['a backslash', 'due\\', []],
    ['"40 e" spelled out', '40 e', ['Archive:4']],
  ])('takes %s in a content search literally', (_, query, expected) => {
    expect(uids(searchMailIndex(query, { field: 'Attachment' }))).toEqual(expected)
  })

  it('searches the content column of the mail table when the attachment rows carry no content', async () => {
    await useIndex({
      rows: [{ mailbox: 'INBOX', uid: 9, subject: 'Scan', attachment_content: 'signed contract' }],
      attachmentsTable: 'withoutContent',
    })
    expect(uids(searchMailIndex('contract', { field: 'Attachment' }))).toEqual(['INBOX:9'])
  })
})

describe('searching by flags and filters', () => {
  it('finds messages by a flag', () => {
    expect(uids(searchMailIndexByFlag('$Label1'))).toEqual(['INBOX:2'])
    expect(uids(searchMailIndexByFlag('Seen', ['Archive']))).toEqual(['Archive:4'])
    // A flag is matched as written: "%" and "_" are no wildcards.
    expect(searchMailIndexByFlag('%')).toEqual([])
    expect(searchMailIndexByFlag('$Label_')).toEqual([])
  })

  it.each([
    ['unread', { unread: true }, ['INBOX:2', `Bob's "stuff":3`]],
    ['flagged', { flagged: true }, ['INBOX:2']],
    ['with attachments', { hasAttachment: true }, ['INBOX:1', `Bob's "stuff":3`, 'Archive:4']],
    ['unread with attachments', { unread: true, hasAttachment: true }, [`Bob's "stuff":3`]],
    ['nothing asked', {}, []],
  ])('filters %s messages', (_, filters, expected) => {
    expect(uids(filterMailIndex(filters))).toEqual(expected)
  })
})
