import { describe, expect, it } from 'vitest'
import {
  applyQuickFilters,
  formatListDate,
  nextSort,
  rowWindow,
  scrollToShow,
  searchRows,
  sortFromPref,
  sortRows,
  sortToPref,
  type ListRow,
  type SortState,
} from './listRows'
import { shiftRange, messageClipboardEntry } from './rowActions'
import { avatarLetters, participantsText } from './threadDisplay'

function row(uid: string, fields: Partial<ListRow> = {}): ListRow {
  return {
    uid,
    folder: 'INBOX',
    from: '',
    to: '',
    subject: '',
    date: null,
    size: 0,
    flags: [],
    read: true,
    flagged: false,
    hasAttachment: false,
    attachments: [],
    preview: '',
    ...fields,
  }
}

const rows = [
  row('1', { from: 'bert', subject: 'b', size: 300, date: new Date(2025, 0, 2) }),
  row('2', { from: 'Anna', subject: 'C', size: 100, date: null }),
  row('3', { from: 'zoe', subject: 'a', size: 200, date: new Date(2025, 0, 3) }),
  row('4', { from: '', subject: '', size: 0, date: new Date(NaN) }),
]

describe('the order of the list', () => {
  it.each<[SortState, string[]]>([
    [{ field: 'date', reversed: false }, ['3', '1', '2', '4']],
    [{ field: 'date', reversed: true }, ['2', '4', '1', '3']],
    [{ field: 'size', reversed: false }, ['1', '3', '2', '4']],
    [{ field: 'from', reversed: false }, ['4', '2', '1', '3']],
    [{ field: 'from', reversed: true }, ['3', '1', '2', '4']],
    [{ field: 'subject', reversed: false }, ['4', '3', '1', '2']],
  ])('%o gives %o', (sort, order) => {
    expect(sortRows(rows, sort).map((entry) => entry.uid)).toEqual(order)
  })

  it('flips the active column and starts another one unreversed, stored under the server names', () => {
    const once = nextSort({ field: 'date', reversed: false }, 'from')
    const twice = nextSort(once, 'from')
    expect([once, twice]).toEqual([
      { field: 'from', reversed: false },
      { field: 'from', reversed: true },
    ])
    expect(sortToPref(twice)).toEqual({ field: 'From', order: 'asc' })
    expect(sortFromPref({ field: 'From', order: 'asc' })).toEqual(twice)
    expect(sortFromPref({ field: 'X-Unknown' as 'From', order: 'desc' })).toEqual({ field: 'date', reversed: false })
  })
})

describe('the quick filters', () => {
  const mixed = [row('1', { flagged: true, read: false }), row('2', { read: false, flags: ['$Label1'] }), row('3', { flags: ['$Other'] }), row('4')]
  it.each([
    [{ starred: true, unread: false, withLabels: false }, ['1']],
    [{ starred: false, unread: true, withLabels: false }, ['1', '2']],
    [{ starred: false, unread: false, withLabels: true }, ['2']],
    [{ starred: true, unread: true, withLabels: true }, []],
  ])('%o keeps %o', (filters, kept) => {
    expect(applyQuickFilters(mixed, filters, new Set(['$Label1'])).map((entry) => entry.uid)).toEqual(kept)
  })
})

describe('the rows drawn for a scroll position', () => {
  it.each([
    ['the top of 10,000 rows', 10000, 0, 600, { start: 0, end: 38, padTop: 0, padBottom: (10000 - 38) * 48 }],
    ['the middle of 10,000 rows', 10000, 48 * 5000, 600, { start: 4975, end: 5038, padTop: 4975 * 48, padBottom: (10000 - 5038) * 48 }],
    ['the end of 10,000 rows', 10000, 48 * 10000 - 600, 600, { start: 9962, end: 10000, padTop: 9962 * 48, padBottom: 0 }],
    ['a list shorter than the viewport', 5, 0, 600, { start: 0, end: 5, padTop: 0, padBottom: 0 }],
    ['a list that shrank under its scroll position', 3, 48 * 500, 600, { start: 3, end: 3, padTop: 144, padBottom: 0 }],
  ])('%s', (_, count, scrollTop, viewport, expected) => {
    expect(rowWindow(count, 48, scrollTop, viewport)).toEqual(expected)
  })

  it('scrolls a row into view only when it is outside', () => {
    expect(scrollToShow(2, 48, 480, 600)).toBe(96)
    expect(scrollToShow(30, 48, 0, 600)).toBe(31 * 48 - 600)
    expect(scrollToShow(5, 48, 0, 600)).toBeNull()
  })
})

describe('a shift-click', () => {
  const list = ['1', '2', '3', '4', '5'].map((uid) => row(uid))
  it.each([
    ['adds the anchor and the rows up to the clicked one', '2', '4', [], ['2', '3', '4']],
    ['works upwards too, leaving selected rows alone', '4', '1', ['2'], ['4', '1', '3']],
    ['does nothing when the anchor is hidden', '9', '3', [], null],
  ])('%s', (_, anchor, clicked, selected, added) => {
    const result = shiftRange(list, anchor, clicked, new Set(selected))
    expect(result === null ? null : [...result].sort()).toEqual(added === null ? null : [...added].sort())
  })
})

describe('texts and places', () => {
  const now = new Date(2026, 5, 15, 18, 0)
  it.each([
    [null, '-'],
    [new Date(NaN), '-'],
    [new Date(2026, 5, 15, 9, 5), '09:05'],
    [new Date(2026, 1, 3), '3 Feb'],
    [new Date(2024, 1, 3), '3 Feb 2024'],
  ])('the date %s reads %s', (date, text) => {
    expect(formatListDate(date, now, 'en-GB')).toBe(text)
  })

  it('names a message without subject message.eml on the clipboard, in its own folder', () => {
    expect(messageClipboardEntry(row('7', { folder: '' }), 'Work')).toEqual({
      filename: 'message.eml',
      type: 'message/rfc822',
      size: 0,
      partId: '',
      mailbox: 'Work',
      uid: 7,
    })
  })

  it.each([
    [[], 'UN', 'Unknown'],
    [['Anna Maria Berg'], 'AB', 'Anna Maria Berg'],
    [['bo'], 'BO', 'bo'],
    [['Anna', 'Bo'], 'AN', 'Anna, Bo'],
    [['Anna', 'Bo', 'Cy'], 'AN', 'Anna +2'],
  ])('conversation of %o: avatar %s, people %s', (people, avatar, text) => {
    expect([avatarLetters(people), participantsText(people)]).toEqual([avatar, text])
  })

  it('gives a search hit without date the current time', () => {
    const now2 = new Date(2026, 0, 1)
    const [hit] = searchRows(
      [
        {
          uid: '1',
          mailbox: 'Work',
          from: 'a',
          to: 'b',
          subject: 's',
          date: null,
          size: 1,
          flags: [],
          read: true,
          flagged: false,
          hasAttachment: false,
          labels: [],
        },
      ],
      now2,
    )
    expect(hit).toMatchObject({ folder: 'Work', date: now2, attachments: [], preview: '' })
  })
})
