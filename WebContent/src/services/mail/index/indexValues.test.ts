import { describe, expect, it } from 'vitest'
import { parseIndexDate, parseIndexFlags, toIndexResult } from './indexValues'

describe('flags', () => {
  it.each([
    ['empty', '', []],
    ['blank separated', 'Seen $Label1', ['Seen', '$Label1']],
    ['comma separated with gaps', 'Seen,, Flagged', ['Seen', 'Flagged']],
    ['20-letter mask with S and F', 'S-F-----------------', ['Seen', 'Flagged']],
    ['mask with all four', 'SAFT----------------', ['Seen', 'Answered', 'Flagged', 'Draft']],
    ['19 letters are no mask', 'S-F----------------', ['S-F----------------']],
  ])('%s', (_, text, flags) => {
    expect(parseIndexFlags(text)).toEqual(flags)
  })
})

describe('dates', () => {
  it.each([
    ['seconds as a number', 1700000000, '2023-11-14T22:13:20.000Z'],
    ['seconds as text with a tail', '1700000000.5', '2023-11-14T22:13:20.000Z'],
    ['a date text', 'Tue, 14 Nov 2023 22:13:20 +0000', '2023-11-14T22:13:20.000Z'],
    ['too late', 5000000000, null],
    ['before 2000', 900000000, null],
    ['zero', 0, null],
    ['empty', '', null],
    ['null', null, null],
    ['a date text before 2000', 'Fri, 1 Jan 1999 00:00:00 +0000', null],
    ['a short text', 'abcd', null],
    ['no date at all', 'yesterday', null],
  ])('%s', (_, value, expected) => {
    expect(parseIndexDate(value)?.toISOString() ?? null).toBe(expected)
  })
})

it('turns a row into a result with defaults for what it lacks', () => {
  expect(toIndexResult({ mailbox: 'INBOX', uid: 7, subject: '', flags: 'Seen $Label2 $HasAttachment', size: null, attachments: ' ' })).toEqual({
    uid: '7',
    mailbox: 'INBOX',
    from: '',
    to: '',
    cc: '',
    subject: '(No Subject)',
    date: null,
    size: 0,
    flags: ['Seen', '$Label2', '$HasAttachment'],
    read: true,
    flagged: false,
    hasAttachment: true,
    labels: ['$Label2'],
  })
  expect(toIndexResult({ uid: '1', attachments: ' ', flags: '' }).hasAttachment).toBe(false)
  expect(toIndexResult({ uid: '1', attachments: 'a.pdf' }).hasAttachment).toBe(true)
})
