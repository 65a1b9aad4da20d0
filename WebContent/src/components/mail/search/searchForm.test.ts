import { describe, expect, it } from 'vitest'
import { canSearch, emptyForm, imapDateCriteria, imapResult, searchMailboxList, serverDateText, type SearchForm } from './searchForm'

const form = (changes: Partial<SearchForm>): SearchForm => ({ ...emptyForm(), ...changes })

describe('the search form', () => {
  it.each<[string, Partial<SearchForm>, boolean]>([
    ['one character of text', { text: ' a ' }, false],
    ['two characters of text', { text: 'ab' }, true],
    ['the flags tab without a flag', { tab: 'flags' }, false],
    ['the date tab with one date', { tab: 'date', dateFrom: '2025-03-01' }, false],
    ['the attachment tab with a file type', { tab: 'attachment', fileTypes: ['pdf'] }, true],
    ['the attachment tab with a one-letter name', { tab: 'attachment', fileName: 'a' }, false],
  ])('%s can be searched: %s', (_, changes, possible) => {
    expect(canSearch(form(changes), 'server')).toBe(possible)
  })

  it('needs a source', () => {
    expect(canSearch(form({ text: 'invoice' }), null)).toBe(false)
  })

  it.each<[string, Partial<SearchForm>, string[], string[]]>([
    ['all mailboxes but "$" entries', {}, ['INBOX', '$shared$', 'Work'], ['INBOX', 'Work']],
    ['INBOX when the account lists none', {}, [], ['INBOX']],
    ['INBOX when none is chosen', { allMailboxes: false }, ['INBOX', 'Work'], ['INBOX']],
    ['the chosen ones', { allMailboxes: false, chosenMailboxes: ['Work'] }, ['INBOX', 'Work'], ['Work']],
  ])('covers %s', (_, changes, available, expected) => {
    expect(searchMailboxList(form(changes), available)).toEqual(expected)
  })

  it('writes dates for the server and for IMAP', () => {
    expect(serverDateText('2025-03-01')).toBe('#T01-03-2025_00:00:00')
    expect(imapDateCriteria('2025-03-01', '2025-03-03')).toBe('SINCE 1-Mar-2025 BEFORE 4-Mar-2025')
    expect(imapDateCriteria('2025-12-30', '2025-12-31')).toBe('SINCE 30-Dec-2025 BEFORE 1-Jan-2026')
    expect(imapDateCriteria('', '2025-12-31')).toBeNull()
  })

  it('names an IMAP hit by the account and its mailbox, with addresses as text', () => {
    const hit = imapResult(
      {
        uid: '9',
        mailbox: 'INBOX',
        subject: 's',
        from: [{ name: 'Anna', email: 'a@x.test' }],
        to: [{ name: '', email: 'b@x.test' }],
        cc: [],
        date: '2025-03-02T10:00:00Z',
        flags: ['Seen'],
        size: 5,
        has_attachments: true,
        preview: '',
      },
      'acc-1',
      'INBOX',
    )
    expect(hit).toMatchObject({
      mailbox: '__imap__/acc-1/INBOX',
      from: 'Anna <a@x.test>',
      to: 'b@x.test',
      cc: '',
      read: true,
      flagged: false,
      hasAttachment: true,
      labels: [],
    })
  })
})
