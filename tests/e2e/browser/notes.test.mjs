// The notes view in a browser against the simulated server: notebooks,
// writing, editing, searching and deleting notes, the newest 1,000 notes of a
// large notebook, a refused save that keeps the text, a server rendering that
// carries a script, and sharing a notebook.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS } from './harness.mjs'

const sim = useSimulator()

const ANNA = 'anna@example.test'
const BOB = 'bob@example.test'
const pad = (n, width = 2) => String(n).padStart(width, '0')

function noteMessage(subject, body, date = '20260310T090000', extra = {}) {
  return { from: ANNA, subject, date, mime: `<MIME type="text" subtype="plain" charset="utf-8">${body}</MIME>`, ...extra }
}

async function openNotes(notebooks, { viewport = { width: 1920, height: 1000 } } = {}) {
  const browser = await openBrowser({ viewport })
  const mailboxes = { Trash: [] }
  for (const [path, messages] of Object.entries(notebooks)) mailboxes[path] = { mailboxClass: 'IPF.StickyNote', messages }
  await sim.addUser({ userName: ANNA, password: 'pw', realName: 'Anna', mailboxes })
  await sim.addUser({ userName: BOB, password: 'pw', realName: 'Bob' })
  await signIn(browser.page, sim, { userName: ANNA, password: 'pw', route: '/notes' })
  await browser.page.locator('[data-view=NotesView]').waitFor({ timeout: WAIT_MS })
  return browser
}

const stored = async (path) => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(ANNA)}&path=${encodeURIComponent(path)}`)).messages ?? []
const noteRow = (page, title) => page.locator('[data-list=notes] li', { hasText: title })

describe('the notes view', () => {
  it('creates a notebook, writes, edits, searches and deletes notes', async () => {
    const { page } = await openNotes({ Notes: [noteMessage('Groceries', 'milk\neggs')] })
    await noteRow(page, 'Groceries').waitFor({ timeout: WAIT_MS })

    await page.getByRole('button', { name: 'New Notebook' }).click()
    await page.getByLabel('Notebook name').fill('Ideas')
    await page.getByLabel('Notebook name').press('Enter')
    await page.locator('[data-folder=Ideas]').click()
    assert.equal((await stored('Ideas')).length, 0)

    await page.getByRole('button', { name: 'New Note', exact: true }).click()
    await page.getByLabel('Note title').fill('Garden <plan> & "more"')
    await page.getByLabel('Write your note...').fill('Plant tomatoes\nWater daily')
    await page.getByRole('button', { name: 'Save' }).click()
    await page.locator('[data-component=NoteDetail] [data-field=body]', { hasText: 'Water daily' }).waitFor({ timeout: WAIT_MS })
    // The old message was replaced: one note, with the title as typed.
    const afterSave = await eventually(async () => {
      const messages = await stored('Ideas')
      return messages.length === 1 && messages[0].subject === 'Garden <plan> & "more"' ? messages : null
    }, 'the saved note')
    await screenshot(page, 'notes-note-1920')

    await page.getByRole('button', { name: 'Edit' }).click()
    await page.getByLabel('Write your note...').fill('Plant tomatoes and beans')
    await page.getByRole('button', { name: 'Save' }).click()
    await page.locator('[data-field=body]', { hasText: 'tomatoes and beans' }).waitFor({ timeout: WAIT_MS })
    const edited = await eventually(async () => {
      const messages = await stored('Ideas')
      return messages.length === 1 && messages[0].uid !== afterSave[0].uid ? messages : null
    }, 'the edited note under a new UID')
    assert.equal(edited[0].subject, 'Garden <plan> & "more"')

    // Search by title within the notebook; a note read earlier is found by its text too.
    await page.locator('[data-folder=Notes]').click()
    await noteRow(page, 'Groceries').click()
    await page.locator('[data-field=body]', { hasText: 'eggs' }).waitFor({ timeout: WAIT_MS })
    await page.getByPlaceholder('Search notes...').fill('EGGS')
    await noteRow(page, 'Groceries').waitFor({ timeout: WAIT_MS })
    await page.getByPlaceholder('Search notes...').fill('nothing like this')
    await page.getByText('No notes').waitFor({ timeout: WAIT_MS })
    await page.getByPlaceholder('Search notes...').fill('')

    await page.locator('[data-component=NoteDetail]').getByRole('button', { name: 'Delete' }).click()
    await page.getByText('Select a note to view').waitFor({ timeout: WAIT_MS })
    await eventually(async () => (await stored('Notes')).length === 0, 'the deleted note gone on the server')
  })

  it('lists the newest 1,000 notes of a notebook with 1,500 and keeps its layout at 1024 pixels', async () => {
    const notes = Array.from({ length: 1500 }, (_, i) => {
      const minute = 1500 - i
      return noteMessage(`Note ${i + 1}`, `text ${i + 1}`, `202601${pad(1 + Math.floor(minute / 1440))}T${pad(Math.floor((minute % 1440) / 60))}${pad(minute % 60)}00`)
    })
    const { page } = await openNotes({ Notes: notes }, { viewport: { width: 1024, height: 768 } })
    await noteRow(page, 'Note 1').first().waitFor({ timeout: WAIT_MS })
    await eventually(async () => (await page.locator('[data-list=notes] li[data-note]').count()) === 1000, '1,000 listed notes')
    const titles = await page.locator('[data-list=notes] li[data-note] span.truncate').allTextContents()
    // Note 1 is the newest, note 1000 the oldest shown; note 1001 on are older still.
    assert.deepEqual([titles[0], titles.at(-1), titles.includes('Note 1001')], ['Note 1', 'Note 1000', false])
    const list = await page.locator('[data-list=notes]').boundingBox()
    assert.ok(list.width >= 200, `the list keeps its width (${list.width} px)`)
    await screenshot(page, 'notes-list-1024')
  })

  it('keeps the typed text when the server refuses a save, and saves it on the retry', async () => {
    const { page } = await openNotes({ Notes: [noteMessage('Draft', 'first words')] })
    await noteRow(page, 'Draft').click()
    await page.locator('[data-field=body]', { hasText: 'first words' }).waitFor({ timeout: WAIT_MS })
    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'messageAppend', errorText: 'Mailbox quota exceeded' }] })
    const alerts = []
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message())
      void dialog.accept()
    })
    await page.getByRole('button', { name: 'Edit' }).click()
    await page.getByLabel('Write your note...').fill('words I must not lose')
    await page.getByRole('button', { name: 'Save' }).click()
    await page.locator('[data-notice=save-failed]', { hasText: 'Mailbox quota exceeded' }).waitFor({ timeout: WAIT_MS })
    assert.match(alerts.join('\n'), /Mailbox quota exceeded/)
    assert.equal(await page.getByLabel('Write your note...').inputValue(), 'words I must not lose')
    assert.equal((await stored('Notes'))[0].subject, 'Draft')
    await screenshot(page, 'notes-refused-save-1920')

    await page.getByRole('button', { name: 'Save' }).click()
    await page.locator('[data-field=body]', { hasText: 'words I must not lose' }).waitFor({ timeout: WAIT_MS })
    await eventually(async () => (await stored('Notes')).length === 1, 'one stored note after the retry')
  })

  it('reads a rendering that carries a script without running it', async () => {
    const rendering =
      '<html><body><script>window.renderingRan = true</script>' +
      '<table><tr><td class="rfcfieldname">Subject</td><td>Plan</td></tr></table>' +
      '<div class="letterText">Line one<img src="x" onerror="window.renderingRan = true"><script>window.renderingRan = true</script></div></body></html>'
    const { page } = await openNotes({ Notes: [noteMessage('Plan', 'Line one', '20260310T090000', { rendering })] })
    await noteRow(page, 'Plan').click()
    await page.locator('[data-field=body]', { hasText: 'Line one' }).waitFor({ timeout: WAIT_MS })
    // Give an image error or script the time it would need, then look.
    await page.waitForTimeout(300)
    assert.equal(await page.evaluate(() => window.renderingRan ?? false), false)
    assert.equal(await page.locator('[data-field=body] img, [data-field=body] script').count(), 0)
  })

  it('shares a notebook with another user', async () => {
    const { page } = await openNotes({ Notes: [], Team: [noteMessage('Agenda', 'points')] })
    await page.locator('[data-folder=Team]').click({ button: 'right' })
    await page.getByRole('menuitem', { name: 'Share' }).click()
    const dialog = page.getByRole('dialog', { name: 'Share "Team"' })
    await dialog.getByLabel('Share with').fill(BOB)
    await dialog.getByLabel('Share with').press('Enter')
    await dialog.locator(`[data-share="${BOB}"]`).waitFor({ timeout: WAIT_MS })
    const acl = await sim.control('GET', `/__sim/acl?user=${encodeURIComponent(ANNA)}&path=Team`)
    assert.ok(acl[BOB]?.includes('r'), `bob may read the notebook (${JSON.stringify(acl)})`)
    await screenshot(page, 'notes-share-1920')
  })
})
