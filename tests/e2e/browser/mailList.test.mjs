// The mail view's message list in a browser against the simulated server: order, quick
// filters, selection with shift and ctrl, star and labels, dragging, the clipboard menu,
// deleting (also when the server refuses), the row layouts, and the search panel's sources.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS as WAIT } from './harness.mjs'

const sim = useSimulator()
let browser

/** Ten messages, newest first by date: "Message 10" (2026-01-10) … "Message 1"; even ones unread. */
function messages(count = 10) {
  return Array.from({ length: count }, (_, index) => {
    const n = index + 1
    return {
      from: `Person ${String.fromCharCode(64 + n)} <p${n}@example.test>`,
      subject: `Message ${n}`,
      date: `202601${String(n).padStart(2, '0')}T090000`,
      size: n * 1000,
      flags: n % 2 === 0 ? [] : ['Seen'],
    }
  })
}

async function openInbox(mailboxes = { INBOX: messages(), Trash: [] }, { prefs, viewport } = {}) {
  browser = await openBrowser({ viewport: viewport ?? { width: 1920, height: 900 } })
  await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg', mailboxes, prefs })
  await signIn(browser.page, sim, { userName: 'anna', password: 'pw' })
  await browser.page.locator('[data-message-row]').first().waitFor({ timeout: WAIT })
  return browser.page
}

const subjects = (page) => page.locator('[data-message-row] [data-field=subject]').allTextContents()
const row = (page, subject) => page.locator('[data-message-row]', { has: page.getByText(subject, { exact: true }) })
const serverMailbox = (path) => sim.control('GET', `/__sim/mailbox?user=anna&path=${encodeURIComponent(path)}`)
const serverFlags = async (path, subject) => (await serverMailbox(path)).messages.find((m) => m.subject === subject)?.flags

describe('the message list', () => {
  it('lists newest first, sorts by a column and keeps the order for the mailbox, and filters unread', async () => {
    const page = await openInbox()
    assert.deepEqual((await subjects(page)).slice(0, 3), ['Message 10', 'Message 9', 'Message 8'])
    assert.equal(await row(page, 'Message 10').getAttribute('data-read'), 'false')
    assert.match(await page.locator('[data-list-count]').textContent(), /^\s*10\s*\/\s*5\s*$/)

    await page.locator('[data-sort=subject]').click()
    assert.deepEqual((await subjects(page)).slice(0, 3), ['Message 1', 'Message 10', 'Message 2'])
    await page.locator('[data-sort=from]').click()
    await page.locator('[data-sort=from]').click()
    assert.match(await page.locator('[data-sort=from]').textContent(), /▲/)
    assert.deepEqual((await subjects(page)).slice(0, 2), ['Message 10', 'Message 9'], 'Z to A by sender')
    const stored = await eventually(async () => (await sim.log()).filter((entry) => entry.body.includes('<MailboxesSort>')).at(-1), 'the stored sort')
    assert.match(stored.body, /<subKey key="INBOX"><subKey key="field">From<\/subKey><subKey key="order">asc<\/subKey><\/subKey>/)

    await page.getByRole('button', { name: 'Unread', exact: true }).click()
    assert.equal(await page.locator('[data-message-row]').count(), 5)
    assert.match(await page.locator('[data-list-count]').textContent(), /5\/10/)
    await page.getByRole('button', { name: 'Clear all' }).click()
    assert.equal(await page.locator('[data-message-row]').count(), 10)
  })

  it('selects with ctrl and shift, stars and labels a row on the server', async () => {
    const page = await openInbox()
    await row(page, 'Message 9').click()
    await row(page, 'Message 6').click({ modifiers: ['Shift'] })
    await row(page, 'Message 2').click({ modifiers: ['Control'] })
    const checked = await page.locator('[data-message-row][aria-selected=true] [data-field=subject]').allTextContents()
    assert.deepEqual(checked, ['Message 9', 'Message 8', 'Message 7', 'Message 6', 'Message 2'])
    assert.equal((await page.locator('[data-selected-count]').textContent()).trim(), '/ 5')
    // Ctrl-click again takes a row out; the anchor moved with it.
    await row(page, 'Message 8').click({ modifiers: ['Control'] })
    assert.equal(await row(page, 'Message 8').getAttribute('aria-selected'), 'false')

    await row(page, 'Message 3').getByRole('button', { name: 'Add star' }).click()
    await eventually(async () => (await serverFlags('INBOX', 'Message 3'))?.includes('Flagged'), 'the star on the server')
    assert.equal(await row(page, 'Message 3').getByRole('button', { name: 'Remove star' }).count(), 1)

    await row(page, 'Message 3').getByRole('button', { name: 'Labels' }).click()
    await page.locator('[data-menu=labels]').getByRole('menuitemcheckbox', { name: 'Important' }).click()
    await eventually(async () => (await serverFlags('INBOX', 'Message 3'))?.includes('$Label1'), 'the label on the server')
    await row(page, 'Message 3').locator('[data-label="$Label1"]').waitFor()
    assert.equal(await page.locator('[data-menu=labels] [aria-checked=true]').count(), 1)
    await page.locator('[data-list-title]').click()
    assert.equal(await page.locator('[data-menu=labels]').count(), 0, 'a click elsewhere closes the menu')
    await screenshot(page, 'mail-list-selection')
  })

  it('is one listbox for the keyboard: arrows open, Shift extends, Home and End, Enter for full screen, Delete', async () => {
    const page = await openInbox()
    const list = page.getByRole('listbox')
    const active = async () => page.locator(`#${await list.getAttribute('aria-activedescendant')}`).locator('[data-field=subject]').textContent()
    const opened = (subject) => page.locator('[data-pane=reading] [data-field=subject]', { hasText: subject }).waitFor({ timeout: WAIT })
    const selectedOptions = () => list.getByRole('option', { selected: true }).locator('[data-field=subject]').allTextContents()

    await row(page, 'Message 10').click()
    await list.press('ArrowDown')
    await list.press('ArrowDown')
    assert.equal(await active(), 'Message 8')
    await opened('Message 8')
    await list.press('Shift+ArrowDown')
    await list.press('Shift+ArrowDown')
    assert.deepEqual(await selectedOptions(), ['Message 8', 'Message 7', 'Message 6'])
    await list.press('Shift+ArrowUp')
    assert.deepEqual(await selectedOptions(), ['Message 8', 'Message 7'], 'Shift+Up gives the last row back')
    await list.press('End')
    assert.equal(await active(), 'Message 1')
    await opened('Message 1')
    await list.press('Home')
    assert.equal(await active(), 'Message 10')

    await list.press('Enter')
    const overlay = page.locator('[data-full-screen-viewer]')
    await overlay.locator('[data-full-screen-title]', { hasText: 'Message 10' }).waitFor({ timeout: WAIT })
    await page.keyboard.press('ArrowDown')
    await overlay.locator('[data-full-screen-title]', { hasText: 'Message 9' }).waitFor({ timeout: WAIT })
    assert.equal(await active(), 'Message 9', 'the list follows the full-screen viewer, and did not move itself')
    await page.keyboard.press('Escape')
    await overlay.waitFor({ state: 'detached', timeout: WAIT })

    await list.press('Delete')
    await eventually(async () => (await page.locator('[data-message-row]').count()) === 8, 'the selection to go')
    assert.deepEqual((await serverMailbox('Trash')).messages.map((m) => m.subject).sort(), ['Message 7', 'Message 8'])
    await list.press('Delete')
    await eventually(async () => (await page.locator('[data-message-row]').count()) === 7, 'the row the keyboard is on to go')
    assert.equal(await row(page, 'Message 9').count(), 0)
  })

  it('drags the selected messages with their ids, and a lone unselected row alone', async () => {
    const page = await openInbox()
    await row(page, 'Message 9').click({ modifiers: ['Control'] })
    await row(page, 'Message 8').click({ modifiers: ['Control'] })
    const dragData = (subject) =>
      row(page, subject).evaluate((element) => {
        const transfer = new DataTransfer()
        element.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: transfer }))
        const result = { item: JSON.parse(transfer.getData('application/json')), emails: JSON.parse(transfer.getData('application/x-tervalo-emails')) }
        element.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: transfer }))
        return result
      })
    const selected = await dragData('Message 9')
    assert.deepEqual(selected.item, { type: 'message', uid: '9', uids: ['9', '8'], sourceFolder: 'INBOX', sourceFolderHandle: 'INBOX-MM-1' })
    assert.deepEqual(selected.emails, [
      { uid: '9', subject: 'Message 9', size: 9000 },
      { uid: '8', subject: 'Message 8', size: 8000 },
    ])
    const lone = await dragData('Message 3')
    assert.deepEqual([lone.item.uid, lone.item.uids, lone.emails], ['3', undefined, [{ uid: '3', subject: 'Message 3', size: 3000 }]])
  })

  it('moves the selected messages by dragging them onto a folder of the tree', async () => {
    const page = await openInbox({ INBOX: messages(), Work: [], Trash: [] })
    await row(page, 'Message 9').click({ modifiers: ['Control'] })
    await row(page, 'Message 8').click({ modifiers: ['Control'] })
    const work = page.locator('[data-pane=mailboxes] [data-mailbox="Work"]').first()
    await row(page, 'Message 9').dragTo(work)
    await eventually(async () => (await serverMailbox('Work')).messages?.length === 2, 'the messages in Work')
    assert.deepEqual((await serverMailbox('Work')).messages.map((m) => m.subject).sort(), ['Message 8', 'Message 9'])
    await eventually(async () => (await row(page, 'Message 9').count()) === 0, 'the moved rows to leave the list')
    assert.equal(await page.locator('[data-message-row]').count(), 8)
  })

  it('offers the clipboard menu, with "Add to Clipboard" once something is on it', async () => {
    const page = await openInbox()
    await row(page, 'Message 5').click({ button: 'right' })
    const menu = page.locator('[data-menu=row]')
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), ['Copy as Attachment'])
    await menu.getByRole('menuitem', { name: 'Copy as Attachment' }).click()
    assert.equal(await menu.count(), 0)

    await row(page, 'Message 5').click({ modifiers: ['Control'] })
    await row(page, 'Message 4').click({ modifiers: ['Control'] })
    await row(page, 'Message 4').click({ button: 'right' })
    assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), ['Copy as Attachment (2)', 'Add to Clipboard (2)'])
    const box = await menu.boundingBox()
    assert.ok(box.x + box.width <= 1920 && box.y + box.height <= 900)
    await page.locator('[data-list-title]').click()
    assert.equal(await menu.count(), 0)
  })

  it('deletes to the trash, and puts rows back with the error when the server refuses', async () => {
    const page = await openInbox()
    await row(page, 'Message 7').click({ modifiers: ['Control'] })
    await row(page, 'Message 6').click({ modifiers: ['Control'] })
    await page.getByRole('button', { name: 'Delete', exact: true }).click()
    await eventually(async () => (await page.locator('[data-message-row]').count()) === 8, 'the rows to go')
    assert.deepEqual((await serverMailbox('Trash')).messages.map((m) => m.subject).sort(), ['Message 6', 'Message 7'])

    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'messageMove', errorText: 'Trash is full' }] })
    await row(page, 'Message 5').click({ modifiers: ['Control'] })
    await page.getByRole('button', { name: 'Delete', exact: true }).click()
    await page.getByRole('alert').getByText('Trash is full').waitFor({ timeout: WAIT })
    assert.equal(await row(page, 'Message 5').count(), 1, 'the refused row is back')
    assert.equal(await row(page, 'Message 5').getAttribute('aria-selected'), 'true')
    assert.equal((await serverMailbox('INBOX')).messages.length, 8)
    await screenshot(page, 'mail-list-refused-delete')
  })
})

describe('the counts of the mailbox tree', () => {
  it("follow the user's own marking, deleting and moving at once", async () => {
    // Opening a row would mark it read after a while: here only the buttons mark.
    const page = await openInbox({ INBOX: messages(), Work: [], Trash: [] }, { prefs: { Tervalo: JSON.stringify({ markReadDelay: -1 }) } })
    const folder = (path) => page.locator(`[data-pane=mailboxes] [data-mailbox="${path}"]`).first()
    const unseen = async () => {
      const counts = {}
      for (const path of ['INBOX', 'Work', 'Trash']) {
        const badge = folder(path).locator('[data-unseen]')
        counts[path] = (await badge.count()) ? Number(await badge.textContent()) : 0
      }
      return counts
    }
    const expectCounts = (expected, what) => eventually(async () => JSON.stringify(await unseen()) === JSON.stringify(expected), what)
    // Ctrl picks rows (a second time drops them again) without opening them.
    const toggle = async (...subjects) => {
      for (const subject of subjects) await row(page, subject).click({ modifiers: ['Control'] })
    }
    await expectCounts({ INBOX: 5, Work: 0, Trash: 0 }, 'the counts of the listing')

    await toggle('Message 10', 'Message 8')
    await page.getByRole('button', { name: 'Mark Read', exact: true }).click()
    await expectCounts({ INBOX: 3, Work: 0, Trash: 0 }, 'two fewer unread after marking them read')
    await toggle('Message 10', 'Message 8', 'Message 1')
    await page.getByRole('button', { name: 'Mark Unread', exact: true }).click()
    await expectCounts({ INBOX: 4, Work: 0, Trash: 0 }, 'one more after marking one unread')
    await toggle('Message 1', 'Message 6')
    await page.getByRole('button', { name: 'Delete', exact: true }).click()
    await expectCounts({ INBOX: 3, Work: 0, Trash: 1 }, 'the deleted unread one counted in the trash')
    await toggle('Message 4')
    await row(page, 'Message 4').dragTo(folder('Work'))
    await expectCounts({ INBOX: 2, Work: 1, Trash: 1 }, 'the moved unread one counted in Work')
    await screenshot(page, 'mail-tree-counts-1920')
  })
})

/**
 * How far each sort label stands from its column in the first row, in pixels: the sender's
 * and (where the subject is on the sender's line) the subject's left edges, the size's and
 * the date's right edges. Columns the row does not draw are left out.
 */
function columnOffsets(page) {
  return page.evaluate(() => {
    const row = document.querySelector('[data-message-row]')
    const top = (field) => row.querySelector(`[data-field=${field}]`).getBoundingClientRect().top
    const oneLine = Math.abs(top('subject') - top('from')) < 2
    const offsets = {}
    for (const [field, edge] of [['from', 'left'], ...(oneLine ? [['subject', 'left']] : []), ['size', 'right'], ['date', 'right']]) {
      const cell = row.querySelector(`[data-field=${field}]`)
      if (!cell || cell.getClientRects().length === 0) continue
      const label = document.querySelector(`[data-sort=${field}]`).getBoundingClientRect()
      offsets[field] = Math.round(Math.abs(label[edge] - cell.getBoundingClientRect()[edge]))
    }
    return offsets
  })
}

describe('the row layouts', () => {
  for (const width of [1024, 1920]) {
    it(`draws each layout with its row height and its sort labels over the columns at ${width} px`, async () => {
      const page = await openInbox(
        { INBOX: messages(), Trash: [] },
        { viewport: { width, height: 800 }, prefs: { Tervalo: JSON.stringify({ emailListLayout: 'compact' }) } },
      )
      for (const [layout, height] of [['compact', 32], ['comfortable', 48], ['twoline', 56], ['spacious', 96]]) {
        await page.locator(`[data-action=cycle-layout][data-layout=${layout}]`).waitFor()
        assert.equal(Math.round((await page.locator('[data-message-row]').first().boundingBox()).height), height, layout)
        const offsets = await columnOffsets(page)
        assert.ok(Object.keys(offsets).length >= 2, `${layout}: ${JSON.stringify(offsets)}`)
        assert.ok(
          Object.values(offsets).every((offset) => offset <= 2),
          `${layout} at ${width} px: labels off their columns by ${JSON.stringify(offsets)}`,
        )
        await screenshot(page, `mail-list-${layout}-${width}`)
        await page.locator('[data-action=cycle-layout]').click()
      }
    })

    it(`keeps sender and subject whole at ${width} px beside an open message and below the search panel`, async () => {
      const letters = [
        { from: 'Max Mustermann <max@example.test>', subject: 'Budget review for the next quarter', date: '20260110T090000', flags: [] },
        { from: 'Erika Musterfrau <erika@example.test>', subject: 'Minutes of the planning meeting', date: '20260109T090000', flags: ['Seen'] },
      ]
      const page = await openInbox({ INBOX: letters, Trash: [] }, { viewport: { width, height: 800 } })
      /** The texts of the rows' cells (sender, subject) that do not fit. */
      const cut = (fields = ['from', 'subject']) =>
        page
          .locator(fields.map((field) => `[data-message-row] [data-field=${field}]`).join(', '))
          .evaluateAll((cells) => cells.filter((cell) => cell.scrollWidth > cell.clientWidth).map((cell) => cell.textContent))
      const noSideways = () => page.evaluate(() => document.documentElement.scrollWidth === document.documentElement.clientWidth)

      await row(page, 'Budget review for the next quarter').click()
      await page.locator('[data-component=EmailViewer] [data-field=subject]').getByText('Budget review for the next quarter').waitFor()
      // The open message is marked read after a second; its row's bold subject is wider until then.
      await eventually(async () => (await page.locator('[data-message-row].row-unread').count()) === 0, 'the open message marked read')
      // One line of 32 px beside the reading pane keeps the sender whole; the subject may end in "…".
      for (const [layout, fields] of [['comfortable'], ['twoline'], ['spacious'], ['compact', width < 1200 ? ['from'] : undefined]]) {
        await page.locator(`[data-action=cycle-layout][data-layout=${layout}]`).waitFor()
        await screenshot(page, `mail-view-open-message-${layout}-${width}`)
        assert.deepEqual(await cut(fields), [], layout)
        await page.locator('[data-action=cycle-layout]').click()
      }
      await page.locator('[data-action=toggle-search]').click()
      await page.locator('[data-component=SearchPanel]').waitFor()
      await screenshot(page, `mail-view-search-panel-${width}`)
      assert.deepEqual(await cut(), [])
      assert.equal(await noSideways(), true, 'nothing runs off the page sideways')
    })
  }
})
