// The mail view's search form in a browser against the simulated server: a text search
// through each of the groupware account's sources (the server's search program, the
// offline cache, the downloaded mail index) ends in the list's "Search Results".
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { createRequire } from 'node:module'
import { beforeEach, describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS as WAIT } from './harness.mjs'

const require = createRequire(import.meta.url)
const initSqlJs = require('../../../WebContent/node_modules/sql.js')

const sim = useSimulator()
let browser

beforeEach(() => sim.control('POST', '/__sim/config', { programs: ['multimailboxsearch'] }))

const INBOX = [
  { from: 'Anna <anna@example.test>', subject: 'Invoice March', date: '20260301T090000', body: 'payment due' },
  { from: 'Bert <bert@example.test>', subject: 'Holiday plans', date: '20260302T090000', body: 'the beach' },
  { from: 'Cleo <cleo@example.test>', subject: 'Invoice April', date: '20260401T090000', body: 'second payment' },
]
const WORK = [{ from: 'Dora <dora@example.test>', subject: 'Invoice for the team', date: '20260310T090000', body: 'office' }]

async function signInWith({ prefs, viewport, files = {}, mailboxes = { INBOX, Work: WORK, Trash: [] } } = {}) {
  browser = await openBrowser({ viewport: viewport ?? { width: 1920, height: 900 } })
  await sim.addUser({ userName: 'anna', password: 'pw', prefs, mailboxes })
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
    await eventually(async () => {
      await searchButton.click()
      if ((await page.locator('[data-search-source]').textContent()).trim() === 'Local Index (Instant)') return true
      await page.getByRole('button', { name: 'Close', exact: true }).first().click()
      return false
    }, 'the mail index offered in the search form')
    await screenshot(page, 'mail-search-panel-1024')
    await searchFor(page, 'invoice')
    assert.deepEqual(await shownHits(page), EXPECTED)
    assert.equal(await serverSearches(), 0, 'the server did not search')
  })
})

const filePart = (partId, type, subtype, name) =>
  `<MIME type="${type}" subtype="${subtype}" partID="${partId}" disposition="attachment" Disposition-filename="${name}" estimatedSize="2048"></MIME>`
const withFiles = (...files) =>
  `<MIME type="multipart" subtype="mixed"><MIME type="text" subtype="plain" partID="1">see the files</MIME>${files.map((file, at) => filePart(String(at + 2), ...file)).join('')}</MIME>`

const FILED = {
  INBOX: [
    {
      from: 'Anna Ames <anna@example.test>',
      subject: 'Quarterly figures',
      date: '20260301T090000',
      mime: withFiles(['application', 'pdf', 'report.pdf'], ['image', 'png', 'chart.png']),
      attachments: [
        { filename: 'report.pdf', content: 'quarter report' },
        { filename: 'chart.png', content: 'chart' },
      ],
      partContents: { 2: 'the report bytes' },
    },
    { from: 'Bert <bert@example.test>', subject: 'No files here', date: '20260302T090000' },
  ],
  Sent: [
    {
      from: 'anna@example.test',
      to: ['Bert Berg <bert@example.test>'],
      subject: 'Holiday photos',
      date: '20260303T090000',
      mime: withFiles(['image', 'jpeg', 'beach.jpg']),
      attachments: [{ filename: 'beach.jpg', content: 'sand' }],
    },
  ],
  Trash: [],
}

describe('the attachment tiles', () => {
  const SENDER_HINT = 'Filter by sender'
  const tile = (page, name) => page.locator('[data-tile]', { hasText: name })
  const tileNames = async (page) => (await page.locator('[data-tile]').evaluateAll((tiles) => tiles.map((t) => t.dataset.tile))).sort()

  async function attachmentSearch(page, fileType) {
    await page.getByRole('button', { name: 'Search', exact: true }).first().click()
    await page.getByRole('tab', { name: 'Attachment' }).click()
    if (fileType) await page.getByRole('button', { name: fileType, exact: true }).click()
    // Without a type, name or content the server is asked for the messages that have attachments, from a sender.
    else await page.getByPlaceholder(SENDER_HINT).fill('example.test')
    await page.locator('[data-action=run-search]').click()
    await page.locator('[data-list-title]', { hasText: 'Search Results' }).waitFor({ state: 'attached', timeout: WAIT })
    await page.locator('[data-component=AttachmentTiles] [data-tile]').first().waitFor({ timeout: WAIT })
  }

  it('shows the found attachments, read from the messages when the hits do not list them, and the message of a chosen tile', async () => {
    const page = await signInWith({ mailboxes: FILED })
    await attachmentSearch(page)
    assert.deepEqual(await tileNames(page), ['beach.jpg', 'chart.png', 'report.pdf'])
    assert.equal((await page.locator('[data-tile-count]').textContent()).trim(), '3 files found')
    const reads = (await sim.log()).filter((entry) => entry.body.includes('<folderRead') && entry.body.includes('totalSizeLimit="0"'))
    assert.equal(reads.length, 2, 'each hit without its attachment list was read once for its structure')
    assert.match(await tile(page, 'beach.jpg').locator('[data-tile-party]').textContent(), /Bert Berg/, 'a sent file names its recipient')
    assert.match(await tile(page, 'report.pdf').locator('[data-tile-party]').textContent(), /Anna Ames/)
    await screenshot(page, 'mail-attachment-tiles-1920')

    const download = page.waitForEvent('download')
    await tile(page, 'report.pdf').getByRole('button', { name: 'Download' }).click()
    const file = await download
    assert.equal(file.suggestedFilename(), 'report.pdf')
    assert.equal((await readFile(await file.path())).toString(), 'the report bytes')

    await tile(page, 'report.pdf').hover()
    await page.locator('[data-message-row][data-uid="1"][data-folder="INBOX"].row-hovered').waitFor({ timeout: WAIT })
    await tile(page, 'report.pdf').click()
    await page.locator('[data-component=EmailViewer] [data-field=subject]', { hasText: 'Quarterly figures' }).waitFor({ timeout: WAIT })
    assert.equal(await page.locator('[data-component=AttachmentTiles]').count(), 0)

    // A new search shows its tiles again; the chosen file type keeps only its files.
    await attachmentSearch(page, 'PDF')
    assert.deepEqual(await tileNames(page), ['report.pdf'])
  })

  it('lays the tiles out at 1024 px', async () => {
    const page = await signInWith({ mailboxes: FILED, viewport: { width: 1024, height: 800 } })
    await attachmentSearch(page)
    assert.deepEqual(await tileNames(page), ['beach.jpg', 'chart.png', 'report.pdf'])
    const box = await tile(page, 'report.pdf').boundingBox()
    assert.ok(box.x + box.width <= 1024, 'the tile stays in the window')
    await screenshot(page, 'mail-attachment-tiles-1024')
  })
})
