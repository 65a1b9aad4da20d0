// The server-built files and contacts indexes in Chromium: the real sql.js
// browser build that the page loads beside it (with full-text search), the
// browser database, and the simulated server's downloads and index programs.
import assert from 'node:assert/strict'
import { createRequire } from 'node:module'
import { after, before, beforeEach, describe, it } from 'node:test'
import { buildHarnessBundle, harnessPage } from './emailFrameBundle.mjs'
import { openBrowser, useSimulator } from './harness.mjs'

const require = createRequire(import.meta.url)
const initSqlJs = require('../../../WebContent/node_modules/sql.js')

const sim = useSimulator()
let bundle
let browser

before(async () => {
  bundle = await buildHarnessBundle('src/testing/indexHarness.ts')
})
after(() => bundle.remove())
beforeEach(async () => {
  await sim.addUser({ userName: 'anna', password: 'pw' })
  await sim.control('POST', '/__sim/config', { programs: ['filesindex', 'multimailboxsearch'] })
  browser = await openBrowser()
  // The harness page lies beside the application's files, so sql.js is found where the page finds it.
  await browser.context.route(`${sim.url}/index-harness.html`, (route) =>
    route.fulfill({ contentType: 'text/html', body: harnessPage(bundle.script) }),
  )
  await browser.page.goto(`${sim.url}/index-harness.html`)
  await browser.page.waitForFunction(() => window.indexHarness !== undefined)
  await browser.page.evaluate(() => window.indexHarness.login('anna', 'pw'))
})

/** An SQLite file made by sql.js in Node from its statements. */
async function sqliteFile(statements) {
  const SQL = await initSqlJs()
  const db = new SQL.Database()
  for (const [sql, values] of statements) db.run(sql, values)
  const bytes = db.export()
  db.close()
  return Buffer.from(bytes).toString('base64')
}

const putFile = (path, base64) => sim.control('POST', '/__sim/files', { user: 'anna', path, base64 })
const text = (value) => Buffer.from(value).toString('base64')

describe('the files index in Chromium', () => {
  it('opens the downloaded files.db with the page sql.js, updates it from the storage and keeps it over a reload', async () => {
    const { page } = browser
    await putFile('Reports/q1 report 2024.txt', text('quarterly revenue'))
    await putFile('Reports/notes.md', text('draft'))
    await putFile(
      'private/index/files.db',
      await sqliteFile([
        ['CREATE VIRTUAL TABLE files USING fts4(path, name, extension, is_directory, size, date_modified, date_created, acl, access_key, content_keywords, parent_path)'],
        ["INSERT INTO files VALUES ('Reports', 'Reports', '', '1', '0', '', '', '[]', '', '', '')"],
        ["INSERT INTO files VALUES ('Reports/q1 report 2024.txt', 'q1 report 2024.txt', 'txt', '0', '17', '', '', '[]', '', 'quarterly revenue', 'Reports')"],
      ]),
    )
    assert.equal(await page.evaluate(() => window.indexHarness.openFilesIndex()), true)
    await page.waitForFunction(() => window.indexHarness.filesIndexRowCount() === 3)
    const found = await page.evaluate(() => window.indexHarness.searchFilesIndex('report (2024) AND quart*').map((entry) => entry.path))
    assert.deepEqual(found, ['Reports/q1 report 2024.txt'])
    const listed = await page.evaluate(() => window.indexHarness.listFolderFromIndex('Reports').map((entry) => entry.name))
    assert.deepEqual(listed, ['notes.md', 'q1 report 2024.txt'])

    await page.reload()
    await page.waitForFunction(() => window.indexHarness !== undefined)
    await page.evaluate(() => window.indexHarness.login('anna', 'pw'))
    const before = (await sim.log()).length
    assert.equal(await page.evaluate(() => window.indexHarness.openFilesIndex()), true)
    assert.equal(await page.evaluate(() => window.indexHarness.filesIndexRowCount()), 3)
    const downloads = (await sim.log()).slice(before).filter((entry) => entry.path.endsWith('/DOWNLOAD/private/index/files.db'))
    assert.deepEqual(downloads, [])
  })
})

describe('the contacts index in Chromium', () => {
  it('opens the downloaded contacts.db with the page sql.js and lists a mailbox by name', async () => {
    const { page } = browser
    const columns = 'mailbox, uid, date, type, fullName, firstName, lastName, emails, phones, organization, department, title, addresses, notes, birthday, website, members, flags'
    await putFile(
      'private/index/contacts.db',
      await sqliteFile([
        [`CREATE TABLE contacts (${columns})`],
        [`INSERT INTO contacts (mailbox, uid, date, fullName, emails) VALUES ('Contacts', '2', 1700000000, 'Zoe Park', 'zoe@x')`],
        [`INSERT INTO contacts (mailbox, uid, fullName, type) VALUES ('Contacts', '1', ?, 'person')`, ["Seán O'Brien"]],
      ]),
    )
    assert.equal(await page.evaluate(() => window.indexHarness.openContactsIndex()), true)
    const rows = await page.evaluate(() => window.indexHarness.searchContactsIndex('Contacts').map(({ uid, fullName, type }) => ({ uid, fullName, type })))
    assert.deepEqual(rows, [
      { uid: 1, fullName: "Seán O'Brien", type: 'person' },
      { uid: 2, fullName: 'Zoe Park', type: 'person' },
    ])
  })
})
