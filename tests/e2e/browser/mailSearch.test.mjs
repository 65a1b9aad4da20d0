// The mail view's search form in a browser against the simulated server: a text search
// through each of the groupware account's sources (the server's search program, the
// offline cache, the downloaded mail index) ends in the list's "Search Results".
import assert from 'node:assert/strict'
import { createRequire } from 'node:module'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { openBrowser, screenshot, signIn, startSimulator } from './harness.mjs'

const require = createRequire(import.meta.url)
const initSqlJs = require('../../../WebContent/node_modules/sql.js')

let sim
let browser

before(async () => {
  sim = await startSimulator()
})
after(() => sim.stop())
beforeEach(async () => {
  await sim.reset()
  await sim.control('POST', '/__sim/config', { programs: ['multimailboxsearch'] })
})
afterEach(async () => {
  assert.deepEqual(browser.problems, [], 'the page raised no error')
  await browser.close()
})

const WAIT = 15000

const INBOX = [
  { from: 'Anna <anna@example.test>', subject: 'Invoice March', date: '20260301T090000', body: 'payment due' },
  { from: 'Bert <bert@example.test>', subject: 'Holiday plans', date: '20260302T090000', body: 'the beach' },
  { from: 'Cleo <cleo@example.test>', subject: 'Invoice April', date: '20260401T090000', body: 'second payment' },
]
const WORK = [{ from: 'Dora <dora@example.test>', subject: 'Invoice for the team', date: '20260310T090000', body: 'office' }]

async function signInWith({ prefs, viewport, files = {} } = {}) {
  browser = await openBrowser({ viewport: viewport ?? { width: 1920, height: 900 } })
  await sim.addUser({ userName: 'anna', password: 'pw', prefs, mailboxes: { INBOX, Work: WORK, Trash: [] } })
  for (const [path, base64] of Object.entries(files)) await sim.control('POST', '/__sim/files', { user: 'anna', path, base64 })
  await signIn(browser.page, sim, { userName: 'anna', password: 'pw' })
  await browser.page.locator('[data-message-row]').first().waitFor({ timeout: WAIT })
  return browser.page
}

async function searchFor(page, text) {
  await page.locator('[data-search-text]').fill(text)
  await page.locator('[data-search-text]').press('Enter')
  await page.locator('[data-list-title]', { hasText: 'Search Results' }).waitFor({ state: 'attached', timeout: WAIT })
}

const shownHits = async (page) =>
  (
    await page.locator('[data-message-row]').evaluateAll((rows) =>
      rows.map((row) => `${row.querySelector('[data-field=mailbox]')?.textContent.trim()}: ${row.querySelector('[data-field=subject]').textContent.trim()}`),
    )
  ).sort()

const serverSearches = async () => (await sim.log()).filter((entry) => entry.body.includes('<taskStart') && entry.body.includes('invoice')).length

const EXPECTED = ['INBOX: Invoice April', 'INBOX: Invoice March', 'Work: Invoice for the team']

describe('the search form', () => {
  it('searches the server when no local index is ready, and closes the results back to the folder', async () => {
    const page = await signInWith()
    await page.getByRole('button', { name: 'Search', exact: true }).first().click()
    assert.equal((await page.locator('[data-search-source]').textContent()).trim(), 'Server Search')
    assert.equal(await page.locator('[data-action=run-search]').isDisabled(), true)
    await page.locator('[data-search-text]').fill('i')
    assert.equal(await page.locator('[data-action=run-search]').isDisabled(), true, 'one character cannot be searched')
    await screenshot(page, 'mail-search-panel-1920')

    await searchFor(page, 'invoice')
    await page.locator('[data-component=SearchPanel]').waitFor({ state: 'detached', timeout: WAIT })
    assert.deepEqual(await shownHits(page), EXPECTED)
    assert.equal(await serverSearches(), 1)

    await page.getByRole('button', { name: 'Close search' }).click()
    await page.locator('[data-list-title]', { hasText: 'INBOX' }).waitFor()
    assert.equal(await page.locator('[data-message-row]').count(), 3)
  })

  it('searches the offline cache after bringing the folders up to date', async () => {
    const page = await signInWith({ prefs: { CacheSettings: JSON.stringify({ enabled: true }) } })
    await page.getByRole('button', { name: 'Search', exact: true }).first().click()
    await page.locator('[data-search-chooser]').waitFor()
    assert.deepEqual(await page.locator('[data-search-chooser] button').evaluateAll((buttons) => buttons.map((b) => b.querySelector('span span').textContent)), [
      'Search Cache',
      'Server Search',
    ])
    await page.getByRole('button', { name: /Search Cache/ }).click()
    assert.equal(await page.locator('[data-search-field] option[value=Body]').count(), 0, 'the cache holds no bodies')
    assert.equal(await page.getByRole('tab', { name: 'Attachment' }).isDisabled(), true)

    await searchFor(page, 'invoice')
    assert.deepEqual(await shownHits(page), EXPECTED)
    assert.ok((await sim.log()).some((entry) => entry.body.includes('mailbox="Work"')), 'the Work folder was synced for the search')
    assert.equal(await serverSearches(), 0, 'the server did not search')
  })

  it('searches the downloaded mail index at once', async () => {
    const SQL = await initSqlJs()
    const db = new SQL.Database()
    db.run('CREATE VIRTUAL TABLE mail USING fts4(mailbox, uid, date, subject, sender, recipient, cc, body, attachments, attachment_content, flags, size)')
    const rows = [
      ['INBOX', 1, INBOX[0]],
      ['INBOX', 2, INBOX[1]],
      ['INBOX', 3, INBOX[2]],
      ['Work', 1, WORK[0]],
    ]
    for (const [mailbox, uid, message] of rows) {
      db.run('INSERT INTO mail VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)', [mailbox, String(uid), 1772355600, message.subject, message.from, '', '', message.body, '', '', 'Seen', 1000])
    }
    db.run('CREATE TABLE attachments (id INTEGER PRIMARY KEY AUTOINCREMENT, mailbox TEXT, uid INTEGER, filename TEXT, extension TEXT, content TEXT)')
    const mailDb = Buffer.from(db.export()).toString('base64')
    db.close()

    const page = await signInWith({ viewport: { width: 1024, height: 800 }, files: { 'private/index/mail.db': mailDb } })
    const searchButton = page.getByRole('button', { name: 'Search', exact: true }).first()
    // The mail view opens the index in the background; the form offers it once it is ready.
    const deadline = Date.now() + WAIT
    for (;;) {
      await searchButton.click()
      if ((await page.locator('[data-search-source]').textContent()).trim() === 'Local Index (Instant)') break
      if (Date.now() > deadline) throw new Error('the mail index was never offered')
      await page.getByRole('button', { name: 'Close', exact: true }).first().click()
      await new Promise((done) => setTimeout(done, 200))
    }
    await screenshot(page, 'mail-search-panel-1024')
    await searchFor(page, 'invoice')
    assert.deepEqual(await shownHits(page), EXPECTED)
    assert.equal(await serverSearches(), 0, 'the server did not search')
  })
})
