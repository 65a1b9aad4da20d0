// The contacts view in a browser against the simulated server: the address books, opening a
// card, creating, editing and deleting a contact and a group, a favourite, a CSV import with rows
// that cannot be imported, a book shared with another user who subscribes to it, and the open
// book carrying on after a silent login.
import assert from 'node:assert/strict'
import { createRequire } from 'node:module'
import { describe, it } from 'node:test'
import { eventually, hashRoute, openBrowser, pauseClock, renewPageSession, screenshot, signIn, submitLogin, useSimulator, WAIT_MS } from './harness.mjs'

const initSqlJs = createRequire(import.meta.url)('../../../WebContent/node_modules/sql.js')

const sim = useSimulator()
let browser

const ANNA = 'anna@example.test'
const BOB = 'bob@example.test'

// A card with every field the editor does not show, to see that an edit keeps them.
const FULL_CARD =
  '<vCard><FN><VALUE>Carla Maria Diaz</VALUE></FN><N><FAMILY>Diaz</FAMILY><GIVEN>Carla</GIVEN><MIDDLE>Maria</MIDDLE><PREFIX>Dr.</PREFIX><SUFFIX>PhD</SUFFIX></N>' +
  '<EMAIL><HOME/><USERID>carla@home.example</USERID><VALUE>carla@home.example</VALUE></EMAIL>' +
  '<EMAIL><WORK/><USERID>carla@work.example</USERID><VALUE>carla@work.example</VALUE></EMAIL>' +
  '<TEL><CELL/><NUMBER>+49 170 1234567</NUMBER><VALUE>+49 170 1234567</VALUE></TEL>' +
  '<TEL><HOME/><NUMBER>+49 30 765432</NUMBER><VALUE>+49 30 765432</VALUE></TEL>' +
  '<ORG><ORGNAME>Acme &amp; Co</ORGNAME><ORGUNIT>Research</ORGUNIT></ORG><TITLE><VALUE>Engineer</VALUE></TITLE>' +
  '<URL><VALUE>https://carla.example</VALUE></URL><URL><VALUE>https://blog.carla.example</VALUE></URL>' +
  '<BDAY>19850412</BDAY><NOTE><VALUE>Met at the fair</VALUE></NOTE><UID><VALUE>card-uid-1</VALUE></UID>' +
  '<KEY><VALUE>MIIBase64Key</VALUE></KEY><X-CUSTOM><VALUE>kept</VALUE></X-CUSTOM></vCard>'

const contactsMailbox = (extra = []) => ({
  mailboxClass: 'IPF.Contact',
  messages: [
    { vcard: '<vCard><FN><VALUE>Alma Ames</VALUE></FN><N><FAMILY>Ames</FAMILY><GIVEN>Alma</GIVEN></N><EMAIL><WORK/><USERID>alma@example.test</USERID><VALUE>alma@example.test</VALUE></EMAIL></vCard>' },
    { vcard: FULL_CARD },
    {
      vcard:
        '<vCardGroup><FN><VALUE>Team Alpha</VALUE></FN><UID><VALUE>g1</VALUE></UID><MEMBER CN="Alma Ames"><VALUE>alma@example.test</VALUE></MEMBER></vCardGroup>',
    },
    ...extra,
  ],
})

async function openContacts({ viewport = { width: 1920, height: 900 }, mailboxes, users = [], clock = false, prefs, files = {} } = {}) {
  browser = await openBrowser({ viewport })
  if (clock) await browser.page.clock.install()
  await sim.addUser({
    userName: ANNA,
    password: 'pw',
    realName: 'Anna Berg',
    mailboxes: mailboxes ?? { Contacts: contactsMailbox(), 'Contacts/Friends': { mailboxClass: 'IPF.Contact', messages: [] } },
    recentAddresses: ['recent.one@example.test'],
    prefs,
  })
  for (const [path, base64] of Object.entries(files)) await sim.control('POST', '/__sim/files', { user: ANNA, path, base64 })
  for (const user of users) await sim.addUser(user)
  const { page } = browser
  browser.alerts = []
  page.on('dialog', async (dialog) => {
    browser.alerts.push(dialog.message())
    await (dialog.type() === 'confirm' ? dialog.accept() : dialog.dismiss())
  })
  await signIn(page, sim, { userName: ANNA, password: 'pw', route: '/contacts' })
  await page.locator('[data-view=ContactsView]').waitFor()
  return page
}

const card = (page, name) => page.locator('[data-contact-card]', { hasText: name })
/** Whether every control of the toolbar sits on the same line. */
const toolbarOnOneRow = (page) =>
  page.locator('[data-contacts-toolbar] > *').evaluateAll((all) => {
    const boxes = all.map((item) => item.getBoundingClientRect())
    return Math.max(...boxes.map((box) => box.top)) < Math.min(...boxes.map((box) => box.bottom))
  })
const folderButton = (page, path) => page.locator(`[data-contacts-sidebar] [data-folder="${path}"]`)
const serverMailbox = (path, user = ANNA) => sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(user)}&path=${encodeURIComponent(path)}`)
const appendRequests = async () =>
  (await sim.log())
    .filter((entry) => entry.method === 'POST' && entry.path.endsWith('/sync'))
    .flatMap((entry) => entry.body.match(/<contactAppend[\s\S]*?<\/contactAppend>/g) ?? [])

/** The requests of one kind the page posted, as XML texts. */
const requestTags = async (name) =>
  (await sim.log())
    .filter((entry) => entry.method === 'POST' && entry.path.endsWith('/sync'))
    .flatMap((entry) => entry.body.match(new RegExp(`<${name}\\b[^>]*>`, 'g')) ?? [])

/** A contacts index file as the server builds it, with the given rows. */
async function contactsIndexFile(rows) {
  const columns = ['mailbox', 'uid', 'date', 'type', 'fullName', 'firstName', 'lastName', 'emails', 'phones', 'organization', 'department', 'title', 'addresses', 'notes', 'birthday', 'website', 'members', 'flags']
  const SQL = await initSqlJs()
  const db = new SQL.Database()
  db.run(`CREATE TABLE contacts (${columns.join(', ')})`)
  for (const row of rows) db.run(`INSERT INTO contacts VALUES (${columns.map(() => '?').join(', ')})`, columns.map((column) => row[column] ?? (column === 'type' ? 'person' : '')))
  const bytes = db.export()
  db.close()
  return Buffer.from(bytes).toString('base64')
}

describe('the contacts view', () => {
  it('lists the books, shows the cards of the own book and the full card of a selected contact', async () => {
    const page = await openContacts()
    for (const path of ['Contacts', '$directory:$domain$$', '$recent$']) await folderButton(page, path).waitFor()
    await card(page, 'Alma Ames').waitFor()
    assert.equal(await page.locator('[data-contact-card]').count(), 3)
    assert.match(await card(page, 'Team Alpha').innerText(), /0 members/)
    await card(page, 'Carla').click()
    const detail = page.locator('[data-contact-detail]')
    await detail.getByText('carla@work.example').waitFor()
    assert.match(await detail.innerText(), /\+49 30 765432/)
    assert.match(await detail.locator('[data-detail-organization]').innerText(), /Acme & Co \/ Research/)
    await screenshot(page, 'contacts-1920')
    await page.setViewportSize({ width: 1024, height: 768 })
    // The toolbar keeps to one row at 1024 px: every control sits on the same line once the
    // app sidebar has narrowed to its icons (its width changes over 300 ms).
    await eventually(() => toolbarOnOneRow(page), 'the contacts toolbar on one row at 1024 px')
    await screenshot(page, 'contacts-1024')

    await folderButton(page, '$recent$').click()
    await card(page, 'recent.one@example.test').waitFor()
    assert.equal(await page.locator('[data-contact-card]').count(), 1)
  })

  // German labels are longer, and the desktop window draws a wider select than Chromium: in a
  // narrow toolbar the add and import buttons show only their icons, named by their labels.
  for (const [language, names] of [
    ['en', ['Add Contact', 'Add Group', 'Import CSV']],
    ['de', ['Kontakt hinzufügen', 'Gruppe hinzufügen', 'CSV importieren']],
  ]) {
    it(`keeps the toolbar on one row at 1024 px in "${language}", its icon buttons named by their labels`, async () => {
      const page = await openContacts({ viewport: { width: 1024, height: 768 }, prefs: { Language: language } })
      await card(page, 'Alma Ames').waitFor()
      const button = (name) => page.locator('[data-contacts-toolbar]').getByRole('button', { name, exact: true })
      await eventually(() => toolbarOnOneRow(page), 'the contacts toolbar on one row at 1024 px')
      for (const name of names) assert.equal(await button(name).innerText(), '', `${name} shows its icon alone`)
      await screenshot(page, `contacts-toolbar-1024-${language}`)
      await page.setViewportSize({ width: 1920, height: 900 })
      for (const name of names) await button(name).getByText(name, { exact: true }).waitFor()
      assert.equal(await toolbarOnOneRow(page), true)
    })
  }

  it('creates, edits and deletes a contact, and an edit keeps every field it does not change', async () => {
    const page = await openContacts()
    await card(page, 'Alma Ames').waitFor()
    // The book's count in the sidebar follows this session's own writes.
    const bookCount = folderButton(page, 'Contacts').locator('[data-folder-count]')
    assert.equal(await bookCount.textContent(), '3')

    await page.getByRole('button', { name: 'Add Contact' }).click()
    const dialog = page.getByRole('dialog', { name: 'New Contact' })
    await dialog.getByRole('button', { name: 'Save' }).click()
    await dialog.getByRole('alert').getByText('Name is required').waitFor()
    await dialog.getByRole('textbox', { name: 'First Name' }).fill('Dana')
    await dialog.getByRole('textbox', { name: 'Last Name' }).fill("O'Brien")
    assert.equal(await dialog.getByRole('textbox', { name: 'Display Name' }).inputValue(), "Dana O'Brien")
    await dialog.getByRole('button', { name: 'Save' }).click()
    await dialog.getByRole('alert').getByText('At least one email is required').waitFor()
    await dialog.getByRole('textbox', { name: 'Email 1' }).fill('dana@example.test')
    await dialog.getByRole('textbox', { name: 'Phone 1' }).fill('+49 40 111')
    await dialog.getByRole('button', { name: 'Save' }).click()
    await card(page, "Dana O'Brien").waitFor()
    const stored = await eventually(async () => (await serverMailbox('Contacts')).messages?.find((message) => message.subject === "Dana O'Brien"), 'the new contact on the server')
    assert.ok(stored.uid)
    await eventually(async () => (await bookCount.textContent()) === '4', 'the book counted with the new contact')

    // Edit only the title of the card with every field: the rest of the stored card stays as it was.
    await card(page, 'Carla').click()
    await page.locator('[data-contact-detail]').getByText('carla@work.example').waitFor()
    await page.getByRole('button', { name: 'Edit' }).click()
    const editDialog = page.getByRole('dialog', { name: 'Edit Contact' })
    await editDialog.getByRole('textbox', { name: 'Job Title' }).fill('Lead Engineer')
    await editDialog.getByRole('button', { name: 'Save' }).click()
    await editDialog.waitFor({ state: 'detached' })
    const written = await eventually(async () => (await appendRequests()).find((request) => request.includes('Lead Engineer')), 'the edited card')
    assert.match(written, /replacesUID="2"/)
    assert.ok(
      written.includes(FULL_CARD.replace('<TITLE><VALUE>Engineer</VALUE></TITLE>', '<TITLE><VALUE>Lead Engineer</VALUE></TITLE>').replace('<X-CUSTOM><VALUE>kept</VALUE></X-CUSTOM>', '<X-CUSTOM><VALUE>kept</VALUE></X-CUSTOM>')),
      'every other field written back unchanged',
    )
    await page.locator('[data-contact-detail]').getByText('Lead Engineer').waitFor()

    // Delete the new contact after confirming.
    await card(page, "Dana O'Brien").click()
    await page.locator('[data-contact-detail]').getByRole('button', { name: 'Delete' }).click()
    await card(page, "Dana O'Brien").waitFor({ state: 'detached' })
    assert.deepEqual(browser.alerts, [`Delete "Dana O'Brien"?`])
    await eventually(async () => !(await serverMailbox('Contacts')).messages.some((message) => message.subject === "Dana O'Brien"), 'the contact removed on the server')
    await eventually(async () => (await bookCount.textContent()) === '3', 'the book counted without it')
  })

  it('marks a favourite, creates a group and edits its members', async () => {
    const page = await openContacts()
    await card(page, 'Team Alpha').waitFor()
    await card(page, 'Carla').getByRole('button', { name: 'Add to favorites' }).click()
    await card(page, 'Carla').getByRole('button', { name: 'Remove from favorites' }).waitFor()
    assert.match(await page.locator('[data-contact-card]').first().innerText(), /Carla/, 'a favourite sorts first')
    await eventually(async () => (await serverMailbox('Contacts')).messages.find((message) => message.uid === 2)?.flags.includes('Flagged'), 'the mark on the server')

    await page.getByRole('button', { name: 'Add Group' }).click()
    const dialog = page.getByRole('dialog', { name: 'New Group' })
    await dialog.getByRole('textbox', { name: 'Group Name' }).fill('Readers')
    await dialog.getByRole('button', { name: 'Save' }).click()
    await dialog.getByRole('alert').getByText('Group must have at least one member').waitFor()
    await dialog.getByRole('textbox', { name: 'Email 1' }).fill('alma@example.test')
    await dialog.getByRole('button', { name: 'Add member' }).click()
    await dialog.getByRole('textbox', { name: 'Name 2' }).fill('Bo')
    await dialog.getByRole('textbox', { name: 'Email 2' }).fill('bo@example.test')
    await dialog.getByRole('button', { name: 'Save' }).click()
    await card(page, 'Readers').waitFor()
    assert.match(await card(page, 'Readers').innerText(), /2 members/)
    const group = await eventually(async () => (await appendRequests()).find((request) => request.includes('Readers')), 'the group card')
    assert.match(group, /<MEMBER><VALUE>alma@example.test<\/VALUE><\/MEMBER><MEMBER CN="Bo"><VALUE>bo@example.test<\/VALUE><\/MEMBER>/)

    // The existing group: its members are read with its card, one is added in the pane.
    await card(page, 'Team Alpha').click()
    const pane = page.locator('[data-group-editor]')
    assert.equal(await pane.getByRole('textbox', { name: 'Email 1' }).inputValue(), 'alma@example.test')
    await pane.getByRole('button', { name: 'Add member' }).click()
    await pane.getByRole('textbox', { name: 'Email 2' }).fill('cy@example.test')
    await pane.getByRole('button', { name: 'Save Changes' }).click()
    await eventually(async () => (await appendRequests()).find((request) => request.includes('cy@example.test') && request.includes('replacesUID="3"')), 'the replaced group')
    assert.match(await card(page, 'Team Alpha').innerText(), /2 members/)
  })

  it('imports a CSV file, reports the rows it skipped and lists the imported contacts', async () => {
    const page = await openContacts()
    await card(page, 'Alma Ames').waitFor()
    await page.getByRole('button', { name: 'Import CSV' }).click()
    const dialog = page.getByRole('dialog', { name: 'Import Contacts' })
    const csv =
      '\uFEFFFirst Name,Last Name,E-mail Address,Mobile Phone,Notes\r\n' +
      'Erik,"Lund, Jr.",erik@example.test,0170 5551234,"Line one\nLine two"\r\n' +
      ',,,,only a note\r\n' +
      'Telefon,Zentrale,,030 1,\r\n' +
      ',,fay@example.test,,\r\n'
    await dialog.locator('[data-csv-file]').setInputFiles({ name: 'export.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) })
    await dialog.locator('[data-import-count]').getByText('2').waitFor()
    assert.match(await dialog.locator('[data-import-skipped]').innerText(), /2 \(#3, #4\)/)
    await dialog.getByRole('button', { name: 'Import 2 Contacts' }).click()
    await dialog.locator('[data-import-result]').waitFor()
    assert.match(await dialog.locator('[data-import-result]').innerText(), /Imported: 2\s+Skipped: 2/)
    await dialog.getByRole('button', { name: 'Close' }).click()
    await card(page, 'Erik Lund, Jr.').waitFor()
    await card(page, 'fay').waitFor()
    const erik = (await appendRequests()).find((request) => request.includes('erik@example.test'))
    assert.match(erik, /<TEL><MOBILE\/><NUMBER>\+491705551234<\/NUMBER>/)
    assert.match(erik, /<NOTE><VALUE>Line one\nLine two<\/VALUE><\/NOTE>/)
  })

  it('shares a book with another user, who subscribes to it and sees its contacts', async () => {
    const page = await openContacts({ users: [{ userName: BOB, password: 'pw', realName: 'Bob Stone' }] })
    await card(page, 'Alma Ames').waitFor()
    await folderButton(page, 'Contacts').click({ button: 'right' })
    await page.locator('[data-menu=contact-folder]').waitFor()
    assert.equal(await page.locator('[data-menu=contact-folder] [data-action=rename]').count(), 0, 'the own book cannot be renamed')
    await page.locator('[data-menu=contact-folder] [data-action=share]').click()
    const share = page.getByRole('dialog', { name: 'Share "Contacts"' })
    await share.getByRole('textbox').fill(BOB)
    await share.getByRole('textbox').press('Enter')
    await share.locator(`[data-share="${BOB}"]`).waitFor()
    assert.ok(Object.keys(await sim.control('GET', `/__sim/acl?user=${encodeURIComponent(ANNA)}&path=Contacts`)).includes(BOB), 'the server holds the share')
    await share.getByRole('button', { name: 'Close' }).click()

    const bobBrowser = await openBrowser({ viewport: { width: 1280, height: 800 } })
    try {
      await signIn(bobBrowser.page, sim, { userName: BOB, password: 'pw', route: '/contacts' })
      const bob = bobBrowser.page
      await bob.getByRole('button', { name: 'Subscribe to shared contacts' }).click()
      const dialog = bob.getByRole('dialog')
      await dialog.getByRole('textbox').fill(ANNA)
      await dialog.getByRole('button', { name: 'Search' }).click()
      await dialog.getByRole('button', { name: 'Subscribe' }).click()
      await dialog.getByText('Subscribed', { exact: true }).waitFor()
      await dialog.getByRole('button', { name: 'Close' }).click()
      const expand = (path) => folderButton(bob, path).locator('xpath=..').getByRole('button', { name: 'Expand' }).click()
      await expand('$shared$')
      await expand(`$shared:${ANNA}$`)
      await folderButton(bob, `~${ANNA}/Contacts`).click()
      await card(bob, 'Alma Ames').waitFor()
      // Shared read-only: nothing offers to add to the book or change its cards.
      for (const name of ['Add Contact', 'Add Group', 'Import CSV']) assert.equal(await bob.getByRole('button', { name }).count(), 0, name)
      await card(bob, 'Carla').click()
      await bob.locator('[data-contact-detail]').getByText('carla@work.example').waitFor()
      assert.equal(await bob.locator('[data-contact-detail]').getByRole('button', { name: 'Edit' }).count(), 0)
      await screenshot(bob, 'contacts-shared-1280')
      // Once the owner grants writing, the book offers it after a reload.
      await sim.control('POST', '/__sim/acl', { user: ANNA, path: 'Contacts', pattern: BOB, rights: 'lrswid' })
      await bob.reload()
      await bob.locator('[data-view=ContactsView]').waitFor()
      await expand('$shared$')
      await expand(`$shared:${ANNA}$`)
      await folderButton(bob, `~${ANNA}/Contacts`).click()
      await bob.getByRole('button', { name: 'Add Contact' }).waitFor()
      assert.deepEqual(bobBrowser.problems, [])
    } finally {
      await bobBrowser.close()
    }
  })

  it("follows another client's changes, moves a card to another book by dragging, and stores the card display options", async () => {
    const page = await openContacts({ clock: true })
    await card(page, 'Alma Ames').waitFor()

    // Another client adds a card; the server tells the open folder, and the view takes it in.
    await sim.control('POST', '/__sim/messages', {
      user: ANNA,
      mailbox: 'Contacts',
      messages: [{ vcard: '<vCard><FN><VALUE>Nora Nyberg</VALUE></FN><EMAIL><WORK/><USERID>nora@example.test</USERID><VALUE>nora@example.test</VALUE></EMAIL></vCard>' }],
    })
    await sim.control('POST', '/__sim/events', { user: ANNA, xml: '<folderReport folder="Contacts-MM-1" mode="notify"/>' })
    await card(page, 'Nora Nyberg').waitFor({ timeout: WAIT_MS })

    // The page's clock is held from the choice of an option until the books have been
    // reloaded after the move, so the reload always falls between the choice and its write.
    await pauseClock(page)
    await page.getByRole('button', { name: 'Card Display Settings' }).click()
    await page.locator('[data-card-settings]').getByLabel('Show Organization').check()
    await card(page, 'Carla').getByText('Acme & Co').waitFor({ timeout: WAIT_MS })
    await page.getByRole('button', { name: 'Card Display Settings' }).click()

    await folderButton(page, 'Contacts').locator('xpath=..').getByRole('button', { name: 'Expand' }).click()
    await card(page, 'Alma Ames').dragTo(folderButton(page, 'Contacts/Friends'))
    await card(page, 'Alma Ames').waitFor({ state: 'detached', timeout: WAIT_MS })
    await eventually(async () => (await serverMailbox('Contacts/Friends')).messages?.some((message) => message.subject === 'Alma Ames'), 'the card in the other book')
    assert.ok(!(await serverMailbox('Contacts')).messages.some((message) => message.subject === 'Alma Ames'), 'and no longer in the first')
    // The moved card is counted in its new book once the books have been reloaded.
    await folderButton(page, 'Contacts/Friends').getByText('1', { exact: true }).waitFor({ timeout: WAIT_MS })
    await card(page, 'Carla').getByText('Acme & Co').waitFor({ timeout: WAIT_MS })

    assert.ok(!(await sim.log()).some((entry) => entry.body?.includes('<prefsStore')), 'nothing written while the clock is held')
    await page.clock.resume()
    const stored = await eventually(
      async () => (await sim.log()).find((entry) => entry.body?.includes('<prefsStore') && entry.body.includes('VadsContactsCardPrefs')),
      'the options written to the account',
    )
    assert.match(stored.body, /&quot;showOrganization&quot;:true|"showOrganization":true/)
    assert.deepEqual(browser.alerts, [])
  })

  it('writes a card display choice made just before signing out', async () => {
    const page = await openContacts({ clock: true })
    await card(page, 'Alma Ames').waitFor()
    // The held clock keeps the delayed write from running: only the sign-out can carry the choice.
    await pauseClock(page)
    await page.getByRole('button', { name: 'Card Display Settings' }).click()
    await page.locator('[data-card-settings]').getByLabel('Show Organization').check()
    await page.locator('[data-action=sign-out]').click()
    await page.locator('[data-view=LoginView]').waitFor({ timeout: WAIT_MS })
    const log = await sim.log()
    const written = log.findIndex((entry) => entry.body?.includes('<prefsStore') && entry.body.includes('VadsContactsCardPrefs'))
    assert.ok(written >= 0, 'the choice was written')
    assert.match(log[written].body, /&quot;showOrganization&quot;:true|"showOrganization":true/)
    const goodbye = log.findIndex((entry) => entry.body?.includes('<bye'))
    assert.ok(goodbye > written, 'before the session ended')
  })

  it('searches the directory with an escaped filter and shows the presence of accounts that are no buddies', async () => {
    const page = await openContacts({
      users: [{ userName: BOB, password: 'pw', realName: 'Bob Brandt', im: { presence: 'away' } }],
    })
    await sim.control('POST', '/__sim/config', { directory: [{ dn: 'cn=Dora Dahl,o=example', cn: 'Dora Dahl', mail: 'dora@example.test' }] })
    await folderButton(page, '$directory:$domain$$').click()
    await card(page, 'Dora Dahl').waitFor()
    // One look-up for the addresses no buddy covers; an address the server does not know shows nothing.
    await card(page, 'Bob Brandt').locator('[data-presence-icon=away]').waitFor()
    assert.equal(await card(page, 'Dora Dahl').locator('[data-presence-icon]').count(), 0)
    const presenceLookups = async () => (await sim.log()).filter((entry) => entry.path === '/sessionadmin.tvlq').map((entry) => new URLSearchParams(entry.body))
    const [lookup] = await presenceLookups()
    assert.equal(lookup.get('op'), 'getAccountPresence')
    assert.deepEqual(JSON.parse(lookup.get('param')).sort(), [ANNA, BOB, 'dora@example.test'])

    const directoryRequests = async () => (await requestTags('listDirectory')).map((request) => request.match(/filter="([^"]*)"/)?.[1] ?? null)
    const search = page.getByRole('textbox', { name: 'Search directory (2+ chars)...' })
    const cases = [
      ['b', null, ['Anna Berg', 'Bob Brandt']],
      ['br', '(|(cn=*br*)(mail=*br*)(uid=*br*))', ['Bob Brandt']],
      ['b*)', '(|(cn=*b\\*\\)*)(mail=*b\\*\\)*)(uid=*b\\*\\)*))', []],
    ]
    for (const [query, filter, names] of cases) {
      const before = (await directoryRequests()).length
      await search.fill(query)
      await eventually(async () => (await directoryRequests()).length > before, `the directory asked for "${query}"`)
      assert.equal((await directoryRequests()).at(-1), filter, `the filter sent for "${query}"`)
      await eventually(async () => !(await page.locator('[data-contacts-empty]').getByText('Loading contacts...').count()), 'the search answered')
      assert.deepEqual(await page.locator('[data-contact-card] [data-card-name]').allInnerTexts(), names, `the cards for "${query}"`)
    }
    assert.equal(await page.getByRole('alert').count(), 0, 'the server took every filter')
    assert.equal((await presenceLookups()).length, 1, 'known addresses are not looked up again')
  })

  it("adds a card dropped on a group's members once", async () => {
    const page = await openContacts()
    await card(page, 'Team Alpha').click()
    const pane = page.locator('[data-group-editor]')
    await eventually(async () => (await pane.getByRole('textbox', { name: 'Email 1' }).inputValue()) === 'alma@example.test', 'the members read with the card')
    await card(page, 'Carla').dragTo(pane.locator('[data-group-members]'))
    await card(page, 'Alma Ames').dragTo(pane.locator('[data-group-members]'))
    const emails = () => pane.locator('[data-group-member] input[aria-label^="Email"]').evaluateAll((fields) => fields.map((field) => field.value))
    assert.deepEqual(await emails(), ['alma@example.test', 'carla@home.example'], 'an address already a member is not added twice')
    assert.equal(await pane.getByRole('textbox', { name: 'Name 2' }).inputValue(), 'Carla Maria Diaz')
    await pane.getByRole('button', { name: 'Save Changes' }).click()
    const saved = await eventually(async () => (await appendRequests()).find((request) => request.includes('replacesUID="3"')), 'the replaced group')
    assert.match(saved, /<MEMBER CN="Alma Ames"><VALUE>alma@example.test<\/VALUE><\/MEMBER><MEMBER CN="Carla Maria Diaz"><VALUE>carla@home.example<\/VALUE><\/MEMBER>/)
  })

  it('fills the cards from the contacts index: every address and number, group members, and search over them', async () => {
    const index = await contactsIndexFile([
      { mailbox: 'Contacts', uid: '1', fullName: 'Alma Ames', emails: 'alma@example.test, alma@home.example', phones: '+49 30 111, +49 30 222', department: 'Sales' },
      { mailbox: 'Contacts', uid: '3', type: 'group', fullName: 'Team Alpha', members: 'Alma Ames <alma@example.test>, bo@example.test' },
      { mailbox: 'Contacts/Friends', uid: '1', fullName: 'Someone Else', emails: 'else@example.test, more@example.test' },
    ])
    const page = await openContacts({
      prefs: { VadsContactsCardPrefs: JSON.stringify({ showAllEmails: true, showAllPhones: true }) },
      files: { 'private/index/contacts.db': index },
    })
    await card(page, 'Alma Ames').getByText('alma@home.example').waitFor()
    assert.match(await card(page, 'Alma Ames').innerText(), /\+49 30 111[\s\S]*\+49 30 222/)
    assert.match(await card(page, 'Team Alpha').innerText(), /2 members/)
    assert.doesNotMatch(await card(page, 'Alma Ames').innerText(), /else@example.test/, 'rows of another book stay with it')

    await page.getByRole('textbox', { name: 'Search contacts...' }).fill('home.example')
    await eventually(async () => (await page.locator('[data-contact-card]').count()) === 2, 'the search over the filled-in addresses')
    assert.deepEqual(await page.locator('[data-contact-card] [data-card-name]').allInnerTexts(), ['Alma Ames', 'Carla Maria Diaz'])
  })

  it('creates, renames and deletes a sub-book', async () => {
    const page = await openContacts()
    await folderButton(page, 'Contacts').click({ button: 'right' })
    await page.locator('[data-menu=contact-folder] [data-action=subfolder]').click()
    await page.getByRole('dialog').getByRole('textbox').fill('a/b')
    await page.getByRole('dialog').getByRole('textbox').press('Enter')
    await page.getByRole('dialog').getByRole('alert').getByText('A folder name cannot contain "/".').waitFor()
    await page.getByRole('dialog').getByRole('textbox').fill('Work')
    await page.getByRole('dialog').getByRole('textbox').press('Enter')
    await page.getByRole('button', { name: 'Expand' }).first().click()
    await folderButton(page, 'Contacts/Work').waitFor()
    await folderButton(page, 'Contacts/Work').click({ button: 'right' })
    await page.locator('[data-menu=contact-folder] [data-action=rename]').click()
    await page.getByRole('dialog').getByRole('textbox').fill('Office')
    await page.getByRole('dialog').getByRole('textbox').press('Enter')
    await folderButton(page, 'Contacts/Office').waitFor()
    await folderButton(page, 'Contacts/Office').click({ button: 'right' })
    await page.locator('[data-menu=contact-folder] [data-action=delete]').click()
    await folderButton(page, 'Contacts/Office').waitFor({ state: 'detached' })
    assert.deepEqual(browser.alerts, ['Are you sure you want to delete Office?'])
  })

  it("adds a message's sender to the contacts from the reading pane, with the signature's phone", async () => {
    browser = await openBrowser({ viewport: { width: 1920, height: 900 } })
    await sim.addUser({
      userName: ANNA,
      password: 'pw',
      realName: 'Anna Berg',
      mailboxes: {
        INBOX: [
          {
            from: 'Zoe Park <zoe@example.test>',
            subject: 'Hello from Zoe',
            mime: '<MIME type="text" subtype="plain" partID="1">Hi Anna,\nsee you.\n\nZoe Park\nTel: +49 30 1234567\nhttps://zoe.example.test</MIME>',
          },
        ],
        Contacts: { mailboxClass: 'IPF.Contact', messages: [] },
      },
    })
    const { page } = browser
    browser.alerts = []
    page.on('dialog', async (dialog) => {
      browser.alerts.push(dialog.message())
      await dialog.dismiss()
    })
    await signIn(page, sim, { userName: ANNA, password: 'pw' })
    await page.locator('[data-message-row]').first().click()
    const from = page.locator('[data-component=EmailViewer] [data-address-row=from] span').first()
    await from.waitFor()
    await from.click({ button: 'right' })
    await page.locator('[data-menu=address]').getByRole('menuitem', { name: 'Add to Contacts' }).click()
    const dialog = page.getByRole('dialog', { name: 'Add to Contacts' })
    assert.equal(await dialog.getByRole('textbox', { name: 'First Name' }).inputValue(), 'Zoe')
    assert.equal(await dialog.getByRole('textbox', { name: 'Last Name' }).inputValue(), 'Park')
    await dialog.getByRole('textbox', { name: 'Phone (work)' }).waitFor()
    assert.equal(await dialog.getByRole('textbox', { name: 'Phone (work)' }).inputValue(), '+49 30 1234567')
    await dialog.getByRole('button', { name: 'Save Contact' }).click()
    await dialog.waitFor({ state: 'detached' })
    const stored = await eventually(async () => (await serverMailbox('Contacts')).messages?.[0], 'the contact on the server')
    assert.equal(stored.subject, 'Zoe Park')
    const written = (await appendRequests())[0]
    assert.match(written, /<TEL><WORK\/><NUMBER>\+49 30 1234567<\/NUMBER>/)
    await from.click({ button: 'right' })
    await page.locator('[data-menu=address]').getByText('Already in Contacts').waitFor()
    assert.deepEqual(browser.alerts, [])
  })
})

describe('the contacts view after a silent login', () => {
  it("reads, marks and hears the open book's cards in the renewed session", async () => {
    browser = await openBrowser({ viewport: { width: 1920, height: 900 } })
    const { page } = browser
    browser.alerts = []
    page.on('dialog', async (dialog) => {
      browser.alerts.push(dialog.message())
      await dialog.dismiss()
    })
    // A desktop host keeps the password for the session, so a lost session is renewed silently.
    await page.addInitScript(() => {
      window.TERVALO_DESKTOP = true
    })
    await sim.addUser({ userName: ANNA, password: 'pw', realName: 'Anna Berg', mailboxes: { Contacts: contactsMailbox() } })
    await page.goto(`${sim.url}/#/contacts`)
    await page.locator('#login-server').fill(sim.url)
    await submitLogin(page, ANNA, 'pw')
    await card(page, 'Alma Ames').waitFor({ timeout: WAIT_MS })

    const renewed = await renewPageSession(sim, 'the book open in the renewed session', (session) => session.openFolders.includes('Contacts-MM-1'))
    await page.locator('[data-dialog=session-lost]').waitFor({ state: 'detached', timeout: WAIT_MS })

    // The full card is read under the new session's handle.
    await card(page, 'Carla').click()
    await page.locator('[data-contact-detail]').getByText('+49 30 765432').waitFor({ timeout: WAIT_MS })
    await card(page, 'Alma Ames').getByRole('button', { name: 'Add to favorites' }).click()
    await eventually(async () => (await serverMailbox('Contacts')).messages.find((message) => message.subject === 'Alma Ames').flags.includes('Flagged'), 'the favourite marked on the server')

    // Another client adds a card; the new session hears of it.
    await sim.control('POST', '/__sim/messages', {
      user: ANNA,
      mailbox: 'Contacts',
      messages: [{ vcard: '<vCard><FN><VALUE>Nora Nyberg</VALUE></FN><EMAIL><WORK/><VALUE>nora@example.test</VALUE></EMAIL></vCard>' }],
    })
    await sim.control('POST', '/__sim/events', { user: ANNA, xml: '<folderReport folder="Contacts-MM-1" mode="notify"/>' })
    await card(page, 'Nora Nyberg').waitFor({ timeout: WAIT_MS })
    assert.ok((await sim.log()).some((entry) => entry.path === `/Session/${renewed.urlID}/sync` && entry.body.includes('<folderSync')), 'synced in the new session')
    assert.equal(hashRoute(page), '/contacts')
    await card(page, 'Alma Ames').getByRole('button', { name: 'Remove from favorites' }).waitFor()
    await page.locator('[data-contact-detail]').getByText('+49 30 765432').waitFor()
    assert.deepEqual(browser.alerts, [])
    await screenshot(page, 'contacts-after-silent-login-1920')
  })
})
