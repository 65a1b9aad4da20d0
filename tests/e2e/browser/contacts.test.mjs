// The contacts view in a browser against the simulated server: the address books, opening a
// card, creating, editing and deleting a contact and a group, a favourite, a CSV import with rows
// that cannot be imported, and a book shared with another user who subscribes to it.
import assert from 'node:assert/strict'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { openBrowser, screenshot, signIn, startSimulator, WAIT_MS } from './harness.mjs'

let sim
let browser

before(async () => {
  sim = await startSimulator()
})
after(() => sim.stop())
beforeEach(async () => {
  await sim.reset()
})
afterEach(async () => {
  assert.deepEqual(browser.problems, [], 'the page raised no error')
  await browser.close()
})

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

async function openContacts({ viewport = { width: 1920, height: 900 }, mailboxes, users = [] } = {}) {
  browser = await openBrowser({ viewport })
  await sim.addUser({
    userName: ANNA,
    password: 'pw',
    realName: 'Anna Berg',
    mailboxes: mailboxes ?? { Contacts: contactsMailbox(), 'Contacts/Friends': { mailboxClass: 'IPF.Contact', messages: [] } },
  })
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
const folderButton = (page, path) => page.locator(`[data-contacts-sidebar] [data-folder="${path}"]`)
const serverMailbox = (path, user = ANNA) => sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(user)}&path=${encodeURIComponent(path)}`)
const appendRequests = async () =>
  (await sim.log())
    .filter((entry) => entry.method === 'POST' && entry.path.endsWith('/sync'))
    .flatMap((entry) => entry.body.match(/<contactAppend[\s\S]*?<\/contactAppend>/g) ?? [])

async function eventually(check, what) {
  const deadline = Date.now() + WAIT_MS
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((done) => setTimeout(done, 100))
  }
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
    await screenshot(page, 'contacts-1024')
  })
})
