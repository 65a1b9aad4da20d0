// The mail view's mailbox pane in a browser against the simulated server: opening INBOX and a
// deep folder, favourites across a reload, creating, renaming and deleting folders (also when the
// server refuses), emptying the trash, the share and subscribe dialogs, and moving messages by
// dropping them on a folder.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS as WAIT } from './harness.mjs'

const sim = useSimulator()
let browser

const BOB = 'bob@example.test'

const messages = (count) =>
  Array.from({ length: count }, (_, index) => ({
    from: `Person ${index + 1} <p${index + 1}@example.test>`,
    subject: `Message ${index + 1}`,
    date: `202601${String(index + 1).padStart(2, '0')}T090000`,
  }))

/** Signs Anna in with these mailboxes and waits for the tree; dialogs the page raises are collected. */
async function openMailView(mailboxes, { viewport = { width: 1920, height: 900 }, prefs, status } = {}) {
  browser = await openBrowser({ viewport })
  await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg', mailboxes, prefs, status })
  const { page } = browser
  browser.alerts = []
  page.on('dialog', async (dialog) => {
    browser.alerts.push(dialog.message())
    await (dialog.type() === 'confirm' ? dialog.accept() : dialog.dismiss())
  })
  await signIn(page, sim, { userName: 'anna', password: 'pw' })
  await folderRow(page, 'INBOX').waitFor({ timeout: WAIT })
  return page
}

const tree = (page) => page.locator('[data-component=MailboxTree] [data-section=folders]')
const folderRow = (page, path) => tree(page).locator(`[data-mailbox="${path}"]`)
const favoriteRows = (page) => page.locator('[data-section=favorites] [data-mailbox]')
const requestsNamed = async (name) =>
  (await sim.log()).filter((entry) => entry.method === 'POST' && entry.path.endsWith('/sync')).flatMap((entry) => {
    const found = entry.body.match(new RegExp(`<${name}[ />][\\s\\S]*?(?:</${name}>|/>)`, 'g'))
    return (found ?? []).map((request) => request.replace(/ id="req_\d+"/, ''))
  })
const serverMailbox = (path) => sim.control('GET', `/__sim/mailbox?user=anna&path=${encodeURIComponent(path)}`)
const subjects = async (path) => (await serverMailbox(path)).messages?.map((message) => message.subject)

async function menuAction(page, path, action) {
  await folderRow(page, path).click({ button: 'right' })
  await page.locator(`[data-menu=mailbox] [data-action=${action}]`).click()
}

async function typeInDialog(page, text) {
  const field = page.getByRole('dialog').getByRole('textbox')
  await field.fill(text)
  await field.press('Enter')
}

describe('the mail view', () => {
  it('opens INBOX with the listed request, and any folder however deep in the tree', async () => {
    const page = await openMailView({
      INBOX: messages(3),
      Projects: [],
      'Projects/2024': [],
      'Projects/2024/Q1': [],
      'Projects/2024/Q1/January': messages(1),
      Trash: [],
    })
    const opens = await eventually(async () => (await requestsNamed('folderOpen')).filter((request) => request.includes('mailbox="INBOX"')), 'the open of INBOX')
    assert.equal(
      opens[0],
      '<folderOpen mailbox="INBOX" folder="INBOX-MM-1" sortField="INTERNALDATE" sortOrder="desc">' +
        ['FLAGS', 'E-From', 'E-To', 'E-Cc', 'E-Bcc', 'Subject', 'INTERNALDATE', 'SIZE', 'X-Color', 'Content-Type'].map((field) => `<field>${field}</field>`).join('') +
        '</folderOpen>',
    )
    await page.locator('[data-message-row]').first().waitFor({ timeout: WAIT })
    assert.equal(await folderRow(page, 'INBOX').locator('xpath=..').getAttribute('aria-selected'), 'true')

    for (const path of ['Projects', 'Projects/2024', 'Projects/2024/Q1']) await folderRow(page, path).locator('[data-action=toggle]').click()
    await folderRow(page, 'Projects/2024/Q1/January').click()
    await page.locator('[data-message-row]', { hasText: 'Message 1' }).waitFor({ timeout: WAIT })
    assert.ok((await requestsNamed('folderOpen')).some((request) => request.startsWith('<folderOpen mailbox="Projects/2024/Q1/January"')))
    // The keyboard reaches the tree as well: Left closes the focused branch.
    await folderRow(page, 'Projects').focus()
    await page.keyboard.press('ArrowLeft')
    assert.equal(await folderRow(page, 'Projects/2024').count(), 0)
  })

  it('keeps favourites across a reload, in the order they were added', async () => {
    const page = await openMailView({ INBOX: messages(2), Work: messages(1), Home: [] })
    assert.equal(await page.locator('[data-section=favorites]').count(), 0)
    await menuAction(page, 'Work', 'favorite')
    await menuAction(page, 'INBOX', 'favorite')
    await eventually(async () => (await favoriteRows(page).count()) === 2, 'two favourites')
    await eventually(async () => (await requestsNamed('prefsStore')).some((body) => body.includes('<FavoriteMailboxesList>')), 'the stored favourites')

    await page.reload()
    await page.locator('[data-section=favorites]').waitFor({ timeout: WAIT })
    assert.deepEqual(await favoriteRows(page).evaluateAll((rows) => rows.map((row) => row.dataset.mailbox)), ['Work', 'INBOX'])
    await favoriteRows(page).first().click()
    await page.locator('[data-message-row]', { hasText: 'Message 1' }).waitFor({ timeout: WAIT })
    await screenshot(page, 'mail-view-favourites-1920')

    await favoriteRows(page).first().click({ button: 'right' })
    assert.equal(await page.locator('[data-menu=mailbox] [data-action=favorite]').textContent(), ' Remove from Favorites')
    await page.locator('[data-menu=mailbox] [data-action=favorite]').click()
    await eventually(async () => (await favoriteRows(page).count()) === 1, 'one favourite left')
  })

  it('creates, renames and deletes folders, refusing names the server would misread', async () => {
    const page = await openMailView({ INBOX: [], Projects: [] }, { viewport: { width: 1024, height: 768 } })
    await page.locator('[data-action=new-folder]').click()
    for (const [name, text] of [
      ['Reports/2024', 'A folder name cannot contain "/".'],
      ['..', '"." and ".." cannot be used as folder names.'],
    ]) {
      await typeInDialog(page, name)
      assert.equal(await page.getByRole('dialog').getByRole('alert').textContent(), text)
    }
    await screenshot(page, 'mail-view-create-dialog-1024')
    await typeInDialog(page, 'Reports & <Notes>')
    await folderRow(page, 'Reports & <Notes>').waitFor({ timeout: WAIT })
    assert.deepEqual(await requestsNamed('mailboxCreate').then((all) => all.filter((request) => request.includes('Reports'))), [
      '<mailboxCreate mailbox="Reports &amp; &lt;Notes&gt;"/>',
    ])

    await menuAction(page, 'Projects', 'newSubfolder')
    await typeInDialog(page, '2024')
    await folderRow(page, 'Projects/2024').waitFor({ timeout: WAIT })

    await menuAction(page, 'Projects/2024', 'rename')
    await typeInDialog(page, 'Archive')
    await folderRow(page, 'Projects/Archive').waitFor({ timeout: WAIT })
    assert.equal(await folderRow(page, 'Projects/2024').count(), 0)

    await menuAction(page, 'Projects', 'delete')
    assert.match(await page.getByRole('dialog').textContent(), /Are you sure you want to delete Projects\?\s*This will also delete all subfolders\./)
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click()
    await eventually(async () => (await folderRow(page, 'Projects').count()) === 0, 'Projects gone')
    assert.equal((await serverMailbox('Projects/Archive')).messages, undefined)
    assert.deepEqual(browser.alerts, [])
  })

  it('shows the error of a refused request and changes nothing', async () => {
    const page = await openMailView({ INBOX: [], Work: [] })
    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'mailboxRename', errorText: 'Mailbox is locked' }] })
    await menuAction(page, 'Work', 'rename')
    await typeInDialog(page, 'Play')
    await eventually(() => browser.alerts.length > 0, 'the alert')
    assert.deepEqual(browser.alerts, ['Failed to rename folder'])
    assert.equal(await page.getByRole('dialog').count(), 0)
    assert.equal(await folderRow(page, 'Work').count(), 1)
    assert.ok((await serverMailbox('Work')).messages)
  })

  it('empties the trash after asking', async () => {
    const page = await openMailView({ INBOX: [], Trash: messages(3) })
    await menuAction(page, 'Trash', 'emptyTrash')
    await eventually(async () => (await subjects('Trash'))?.length === 0, 'an empty trash')
    assert.deepEqual(browser.alerts, ['Are you sure you want to empty the Trash? This cannot be undone.'])
    assert.deepEqual(await requestsNamed('emptyMailbox'), ['<emptyMailbox mailbox="Trash"/>'])
  })

  it("shares a folder with a user through the server's access list", async () => {
    const page = await openMailView({ INBOX: [], Team: [], 'Team/Plans': [] })
    await sim.addUser({ userName: BOB, password: 'x' })
    await menuAction(page, 'Team', 'share')
    const dialog = page.getByRole('dialog', { name: 'Share "Team"' })
    await dialog.getByText('Not shared with anyone').waitFor({ timeout: WAIT })
    await dialog.getByLabel('Include subfolders').check()
    await dialog.getByRole('textbox').fill(BOB)
    await dialog.getByRole('textbox').press('Enter')
    await dialog.locator(`[data-share="${BOB}"]`).waitFor({ timeout: WAIT })
    const acl = await sim.control('GET', `/__sim/acl?user=anna&path=Team`)
    assert.ok(Object.keys(acl).includes(BOB), 'the server holds the share')
    const subfolderAcl = await sim.control('GET', `/__sim/acl?user=anna&path=${encodeURIComponent('Team/Plans')}`)
    assert.ok(Object.keys(subfolderAcl).includes(BOB), 'and so does the subfolder')
    await screenshot(page, 'mail-view-share-dialog-1920')

    await dialog.getByLabel('Allow public access (anyone)').check()
    await eventually(async () => Object.keys(await sim.control('GET', '/__sim/acl?user=anna&path=Team')).includes('anyone'), 'public access')
    assert.equal(await dialog.locator('[data-share=anyone]').count(), 0, '"anyone" is listed only as public access')
    await dialog.getByRole('button', { name: 'Close' }).click()
    assert.equal(await page.getByRole('dialog').count(), 0)
  })

  it("subscribes to a user's shared folder, which the tree then shows", async () => {
    await sim.addUser({ userName: BOB, password: 'x', mailboxes: { Projects: { mailboxClass: 'IPF.Note', acl: { anna: 'lr' }, messages: messages(1) } } })
    const page = await openMailView({ INBOX: [] })
    await page.locator('[data-action=subscribe]').click()
    const dialog = page.getByRole('dialog')
    await dialog.getByText('No subscriptions yet').waitFor({ timeout: WAIT })
    await dialog.getByRole('textbox').fill(BOB)
    await dialog.getByRole('button', { name: 'Search' }).click()
    await dialog.getByText(`No shared folders found from`).or(dialog.getByRole('button', { name: 'Subscribe' })).waitFor({ timeout: WAIT })
    await screenshot(page, 'mail-view-subscribe-dialog-1920')
    await dialog.getByRole('button', { name: 'Subscribe' }).click()
    await dialog.getByText('Subscribed', { exact: true }).waitFor({ timeout: WAIT })
    assert.deepEqual((await sim.control('GET', '/__sim/subscriptions?user=anna')).mailboxes, [`~${BOB}/Projects`])
    await dialog.getByRole('button', { name: 'Close' }).click()
    await folderRow(page, '$shared$').waitFor({ timeout: WAIT })
  })

  it('moves a message dropped on a folder, and keeps the list when the server refuses the move', async () => {
    const page = await openMailView({ INBOX: messages(3), Archive: [], Locked: [] })
    await page.locator('[data-message-row]').first().waitFor({ timeout: WAIT })
    const drop = (subject, path) =>
      page.evaluate(
        ([subject, path]) => {
          const source = [...document.querySelectorAll('[data-message-row]')].find((row) => row.textContent.includes(subject))
          const target = document.querySelector(`[data-section=folders] [data-mailbox="${path}"]`)
          const transfer = new DataTransfer()
          source.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: transfer }))
          target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: transfer }))
          target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }))
          source.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: transfer }))
        },
        [subject, path],
      )
    await drop('Message 2', 'Archive')
    await eventually(async () => (await subjects('Archive'))?.includes('Message 2'), 'the move')
    await eventually(async () => (await page.locator('[data-message-row]').count()) === 2, 'the list without it')

    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'messageMove', errorText: 'Mailbox is locked' }] })
    await drop('Message 3', 'Locked')
    await eventually(() => browser.alerts.length > 0, 'the alert')
    assert.deepEqual(browser.alerts, ['Failed to move message: Mailbox is locked'])
    assert.equal(await page.locator('[data-message-row]').count(), 2)
    assert.deepEqual(await subjects('INBOX'), ['Message 1', 'Message 3'])
  })

  it('asks for the S/MIME key of an encrypted mailbox, and tells a password that does not unlock it', async () => {
    const page = await openMailView({ INBOX: [], 'Secret.embox': [] })
    await sim.control('POST', '/__sim/config', {
      requestFaults: [{ request: 'folderOpen', attrs: { mailbox: 'Secret.embox' }, errorText: 'no access to encrypted mailbox' }],
    })
    await folderRow(page, 'Secret.embox').click()
    const dialog = page.getByRole('dialog', { name: 'Unlock S/MIME Key' })
    await dialog.getByText('S/MIME key must be unlocked to access this encrypted mailbox.').waitFor({ timeout: WAIT })
    await dialog.getByPlaceholder('Private key password').fill('guess')
    await dialog.getByPlaceholder('Private key password').press('Enter')
    await dialog.getByRole('alert').waitFor({ timeout: WAIT })
    assert.equal(await dialog.getByRole('alert').textContent(), 'Failed to unlock S/MIME key. Check your password.')
    await screenshot(page, 'mail-view-unlock-dialog-1920')
    await dialog.getByRole('button', { name: 'Cancel' }).click()
    assert.equal(await page.getByRole('dialog').count(), 0)
  })

  it('fits an empty account at 1024 px', async () => {
    const page = await openMailView({ INBOX: [] }, { viewport: { width: 1024, height: 700 } })
    await eventually(async () => (await tree(page).locator('[data-mailbox]').count()) >= 4, 'the standard mailboxes')
    await screenshot(page, 'mail-view-empty-1024')
    const { scrollWidth, clientWidth } = await page.evaluate(() => ({ scrollWidth: document.documentElement.scrollWidth, clientWidth: document.documentElement.clientWidth }))
    assert.equal(scrollWidth, clientWidth, 'nothing runs off the page sideways')
  })
})
