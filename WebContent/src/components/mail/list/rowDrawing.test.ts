import { beforeAll, describe, expect, it } from 'vitest'
import { initI18n } from '../../../i18n/setup'
import type { ListLayout, ListRow } from './listRows'
import { ROW_CHECKED, ROW_CURRENT, RowDrawer, type RowContext } from './rowDrawing'

function row(index: number, fields: Partial<ListRow> = {}): ListRow {
  return {
    uid: String(index),
    folder: 'INBOX',
    from: `Sender ${index} <s${index}@example.org>`,
    to: 'anna@example.org',
    subject: `Subject ${index}`,
    date: new Date(2020, 0, 1),
    size: 2048,
    flags: ['Seen'],
    read: true,
    flagged: false,
    hasAttachment: false,
    preview: `Preview ${index}`,
    ...fields,
  }
}

const context = (layout: ListLayout, searching = false): RowContext => ({ layout, searching, showRecipients: false, customLabels: [], locale: 'en' })
const drawnRows = (box: HTMLElement) => [...box.children] as HTMLElement[]
const subjects = (box: HTMLElement) => drawnRows(box).map((element) => element.querySelector('[data-field=subject]')!.textContent)
const noState = () => 0

beforeAll(initI18n)

describe('RowDrawer', () => {
  it('keeps the element of each row that stays in the window and puts the rows in their order', () => {
    const rows = Array.from({ length: 20 }, (_, index) => row(index))
    const box = document.createElement('div')
    const drawer = new RowDrawer(box)
    const shared = context('comfortable')
    drawer.draw(rows, 0, 8, shared, noState)
    const before = new Map(drawnRows(box).map((element) => [element.dataset.uid, element]))

    drawer.draw(rows, 5, 13, shared, noState)
    expect(subjects(box)).toEqual(rows.slice(5, 13).map((entry) => entry.subject))
    for (const uid of ['5', '6', '7']) expect(box.querySelector(`[data-uid="${uid}"]`)).toBe(before.get(uid))
    expect(drawnRows(box).map((element) => [element.id, element.dataset.index])).toEqual(
      rows.slice(5, 13).map((_, at) => [`email-list-entry-${5 + at}`, String(5 + at)]),
    )

    // Another order of the same rows (a reversed sort) moves the elements with their rows.
    const reversed = [...rows].reverse()
    drawer.draw(reversed, 7, 15, shared, noState)
    expect(subjects(box)).toEqual(reversed.slice(7, 15).map((entry) => entry.subject))
    expect(box.querySelector('[data-uid="7"]')).toBe(before.get('7'))
    expect(box.querySelector('[data-uid="7"]')!.id).toBe('email-list-entry-12')

    // A message listed twice is drawn twice; once it is listed once, one element is left.
    const twice = [rows[0]!, rows[1]!, rows[0]!]
    drawer.draw(twice, 0, 3, shared, noState)
    expect(subjects(box)).toEqual(['Subject 0', 'Subject 1', 'Subject 0'])
    drawer.draw(rows, 0, 2, shared, noState)
    expect(subjects(box)).toEqual(['Subject 0', 'Subject 1'])

    // Rows of another folder with the same UIDs are other rows.
    const trash = rows.map((entry) => ({ ...entry, folder: 'Trash', subject: 'Trash ' + entry.uid }))
    drawer.draw(trash, 7, 15, shared, noState)
    expect(subjects(box)).toEqual(trash.slice(7, 15).map((entry) => entry.subject))
    expect(drawnRows(box).every((element) => element.dataset.folder === 'Trash')).toBe(true)
  })

  it('redraws what the store changes in place and the state the list gives', () => {
    const entry = row(1)
    const box = document.createElement('div')
    const drawer = new RowDrawer(box)
    const shared = context('comfortable')
    const state = { bits: 0 }
    const draw = () => drawer.draw([entry], 0, 1, shared, () => state.bits)
    draw()
    const element = drawnRows(box)[0]!
    const star = element.querySelector<HTMLElement>('[data-action=star]')!
    const check = element.querySelector<HTMLInputElement>('[data-action=check]')!
    expect([element.classList.contains('row-unread'), star.getAttribute('aria-pressed'), element.querySelectorAll('[data-label]').length]).toEqual([
      false,
      'false',
      0,
    ])

    // The store writes the flags as a new list with the booleans beside it.
    entry.read = false
    entry.flagged = true
    entry.flags = ['Flagged', '$Label1']
    draw()
    expect(element.classList.contains('row-unread')).toBe(true)
    expect(element.dataset.read).toBe('false')
    expect(star.getAttribute('aria-pressed')).toBe('true')
    expect(star.title).toBe('Remove star')
    expect([...element.querySelectorAll<HTMLElement>('[data-label]')].map((label) => [label.dataset.label, label.textContent])).toEqual([
      ['$Label1', 'Important'],
    ])

    entry.flags = ['Flagged']
    draw()
    expect(element.querySelectorAll('[data-label]').length).toBe(0)

    state.bits = ROW_CHECKED
    draw()
    expect([check.checked, element.getAttribute('aria-selected'), element.classList.contains('row-checked')]).toEqual([true, 'true', true])
    state.bits = ROW_CHECKED | ROW_CURRENT
    draw()
    expect([element.classList.contains('row-current'), element.classList.contains('row-checked')]).toEqual([true, false])
    state.bits = 0
    draw()
    expect([check.checked, element.getAttribute('aria-selected')]).toEqual([false, 'false'])
  })

  it.each([
    // layout, searching, actions, fields, labels as dots
    ['compact', false, ['check', 'star'], ['from', 'subject', 'date'], true],
    ['comfortable', false, ['check', 'star', 'labels'], ['from', 'subject', 'size', 'date'], false],
    ['twoline', false, ['check', 'star'], ['from', 'subject', 'size', 'date'], true],
    ['spacious', false, ['check', 'star', 'labels'], ['from', 'subject', 'size', 'date', 'preview'], false],
    ['comfortable', true, ['check', 'star', 'labels'], ['from', 'subject', 'mailbox', 'size', 'date'], false],
  ] as const)('draws the %s layout (searching: %s) with its parts', (layout, searching, actions, fields, dots) => {
    const box = document.createElement('div')
    const drawer = new RowDrawer(box)
    // The element first shows another layout and another message: nothing of those stays.
    drawer.draw(
      [row(2, { hasAttachment: true, attachments: [1, 2, 3] })],
      0,
      1,
      context(layout === 'spacious' ? 'compact' : 'spacious', !searching),
      noState,
    )
    drawer.draw([row(1, { flags: ['$Label2'], folder: 'Archive' })], 0, 1, context(layout, searching), noState)
    const element = drawnRows(box)[0]!
    expect(element.className).toBe(`email-row email-row-${layout}`)
    expect([...element.querySelectorAll<HTMLElement>('[data-action]')].map((cell) => cell.dataset.action)).toEqual(actions)
    expect([...element.querySelectorAll<HTMLElement>('[data-field]')].map((cell) => cell.dataset.field)).toEqual(fields)
    expect(element.querySelector('[data-field=from]')!.textContent).toBe('Sender 1')
    expect(element.querySelector<HTMLElement>('[data-field=from]')!.title).toBe('Sender 1 <s1@example.org>')
    expect(element.querySelector('[data-field=size]')?.textContent ?? null).toBe(layout === 'compact' ? null : '2.0 KB')
    expect(element.querySelector('.cell-clip')).toBeNull()
    const label = element.querySelector<HTMLElement>('[data-label="$Label2"]')!
    expect(dots ? label.title : label.textContent).toBe('Work')
    expect(element.querySelector('.cell-grip') !== null).toBe(layout !== 'twoline')
  })

  it('writes the recipients in sent mailboxes and counts the further attachments', () => {
    const box = document.createElement('div')
    const drawer = new RowDrawer(box)
    const rows = [
      row(1, { to: '"Bob B" <bob@example.org>, carol@example.org', hasAttachment: true, attachments: [1, 2, 3] }),
      row(2, { to: '', subject: '' }),
    ]
    drawer.draw(rows, 0, 2, { ...context('comfortable'), showRecipients: true }, noState)
    const [first, second] = drawnRows(box)
    expect(first!.querySelector('[data-field=from]')!.textContent).toBe('To: Bob B, carol@example.org')
    expect(first!.querySelector('.cell-clip')!.textContent).toBe(' +2')
    expect(second!.querySelector('[data-field=from]')!.textContent).toBe('(No recipient)')
    expect(second!.querySelector('[data-field=subject]')!.textContent).toBe('(No Subject)')
    expect(second!.querySelector('[data-action=check]')!.getAttribute('aria-label')).toBe('(No Subject)')
  })
})
