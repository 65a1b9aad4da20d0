// The files view in a browser against the simulated server: browsing, creating, renaming, moving
// by drag and deleting; uploading three files with progress (one refused by the server), a file
// dropped from the desktop, and finding them through the files index; sharing a folder with a second user who subscribes from
// the notification in another browser; a public link fetched without a session, then revoked; and
// the open folder carrying on after a silent login.
import assert from 'node:assert/strict'
import { beforeEach, describe, it } from 'node:test'
import { eventually, openBrowser, renewPageSession, screenshot, signIn, submitLogin, useSimulator, WAIT_MS } from './harness.mjs'

const sim = useSimulator()
let browser

beforeEach(() => sim.control('POST', '/__sim/config', { programs: ['filesindex'] }))

const ANNA = 'anna'
const BOB = 'bob'

const putFile = (user, path, text) => sim.control('POST', '/__sim/files', { user, path, base64: Buffer.from(text).toString('base64') })
const storage = (user = ANNA) => sim.control('GET', `/__sim/storage?user=${user}`)
const requestsNamed = async (name) =>
  (await sim.log()).filter((entry) => entry.method === 'POST' && entry.path.endsWith('/sync')).flatMap((entry) => (entry.body.match(new RegExp(`<${name}[ />][^>]*`, 'g')) ?? []).map((request) => request.replace(/ id="req_\d+"\/?$/, '')))

/** Signs a user in on the files view of a fresh browser; the page's alerts are collected and confirms accepted. */
async function openFiles(user, { viewport = { width: 1920, height: 900 } } = {}) {
  const opened = await openBrowser({ viewport })
  opened.alerts = []
  opened.page.on('dialog', async (dialog) => {
    opened.alerts.push(dialog.message())
    await (dialog.type() === 'confirm' ? dialog.accept() : dialog.dismiss())
  })
  await signIn(opened.page, sim, { userName: user, password: 'pw', route: '/files' })
  await opened.page.locator('[data-view=FilesView]').waitFor()
  return opened
}

const item = (page, path) => page.locator(`[data-file-items] [data-item="${path}"]`)

async function itemAction(page, path, action) {
  await item(page, path).click({ button: 'right' })
  await page.locator(`[data-menu=file] [data-action=${action}]`).click()
}

/** The files index is loaded once the search box shows. */
const indexReady = (page) => page.getByRole('searchbox', { name: 'Search files...' }).waitFor()

describe('the files view', () => {
  it('browses, creates, renames, moves by drag and deletes, refusing names that are no single item', async () => {
    await sim.addUser({ userName: ANNA, password: 'pw' })
    await putFile(ANNA, 'Docs/report.pdf', '%PDF-1.4')
    await putFile(ANNA, 'readme.txt', 'hello')
    await sim.control('POST', '/__sim/storage', { user: ANNA, quota: String(10 * 1024 * 1024) })
    browser = await openFiles(ANNA)
    const { page } = browser

    await item(page, '/Docs').waitFor()
    await item(page, '/readme.txt').waitFor()
    await page.locator('[data-storage-quota]').getByText('0%').waitFor()
    await item(page, '/Docs').dblclick()
    await item(page, '/Docs/report.pdf').waitFor()
    assert.equal(await page.locator('[data-files-toolbar] [aria-current=page]').innerText(), 'Docs')
    await page.locator('[data-crumb="/"]').click()
    await item(page, '/readme.txt').waitFor()

    await page.getByRole('button', { name: 'New', exact: true }).click()
    await page.getByRole('menuitem', { name: 'Folder' }).click()
    const folderDialog = page.getByRole('dialog', { name: 'New Folder' })
    for (const bad of ['a/b', '..', 'back\\slash']) {
      await folderDialog.getByRole('textbox').fill(bad)
      await folderDialog.getByRole('button', { name: 'Create' }).click()
      await folderDialog.getByRole('alert').waitFor()
    }
    assert.deepEqual(await requestsNamed('fileDirCreate'), [], 'a refused name sends nothing')
    await folderDialog.getByRole('textbox').fill('Plans')
    await folderDialog.getByRole('button', { name: 'Create' }).click()
    await item(page, '/Plans').waitFor()
    assert.ok((await storage()).dirs.includes('Plans'))
    await page.locator('[data-file-tree] [data-tree-folder="/Plans"]').waitFor()

    // The keyboard's menu key opens the same menu at the focused item.
    await item(page, '/readme.txt').focus()
    await page.keyboard.press('Shift+F10')
    await page.locator('[data-menu=file] [data-action=rename]').click()
    const renameDialog = page.getByRole('dialog', { name: 'Rename' })
    await renameDialog.getByRole('textbox').fill('notes.txt')
    await renameDialog.getByRole('button', { name: 'Rename' }).click()
    await item(page, '/notes.txt').waitFor()
    assert.doesNotMatch(await page.locator('[data-files-status]').innerText(), /Selected/, 'the renamed item is no longer named as selected')

    await page.getByRole('button', { name: 'List view' }).click()
    await screenshot(page, 'files-list-1920')
    await item(page, '/notes.txt').dragTo(item(page, '/Plans'))
    await eventually(async () => (await storage()).files['Plans/notes.txt'] === 'hello', 'the file moved into Plans')
    await item(page, '/notes.txt').waitFor({ state: 'detached' })

    await itemAction(page, '/Plans', 'delete')
    await item(page, '/Plans').waitFor({ state: 'detached' })
    const after = await storage()
    assert.ok(!after.dirs.includes('Plans') && !('Plans/notes.txt' in after.files), 'the folder and its file are gone')
    assert.deepEqual(browser.alerts, ['Delete "Plans"?'])
    assert.deepEqual(await requestsNamed('fileRename'), [
      '<fileRename fileName="/readme.txt" newName="/notes.txt"',
      '<fileRename fileName="/notes.txt" newName="/Plans/notes.txt"',
    ])
  })

  it('uploads three files with progress, names the one the server refuses, and finds the others through the index', async () => {
    await sim.addUser({ userName: ANNA, password: 'pw' })
    // A folder of the second file's name makes the server refuse that upload.
    await sim.control('POST', '/__sim/storage', { user: ANNA, dirs: ['Inbox', 'second.txt'] })
    browser = await openFiles(ANNA)
    const { page } = browser
    await indexReady(page)
    await item(page, '/Inbox').dblclick()
    await page.locator('[data-crumb="/Inbox"]').waitFor()
    await page.locator('[data-upload-input]').setInputFiles([
      { name: 'first.txt', mimeType: 'text/plain', buffer: Buffer.from('quarterly figures') },
      { name: 'second.txt', mimeType: 'text/plain', buffer: Buffer.from('never stored') },
      { name: 'third.txt', mimeType: 'text/plain', buffer: Buffer.from('quarterly plans') },
    ])
    await page.locator('[data-upload-count]').getByText('Uploaded 3 of 3').waitFor()
    // Every upload here goes to /Inbox; second.txt is refused only when it is sent to the root.
    const progress = page.locator('[data-upload-progress]')
    assert.equal(await progress.getByRole('progressbar').getAttribute('aria-valuenow'), '100')
    await screenshot(page, 'files-upload-1920')
    assert.deepEqual(await progress.locator('[data-upload-file]').evaluateAll((rows) => rows.map((row) => row.dataset.uploadStatus)), ['done', 'done', 'done'])

    await page.locator('[data-crumb="/"]').click()
    await item(page, '/Inbox').waitFor()
    await page.locator('[data-upload-input]').setInputFiles([
      { name: 'root.txt', mimeType: 'text/plain', buffer: Buffer.from('quarterly root') },
      { name: 'second.txt', mimeType: 'text/plain', buffer: Buffer.from('refused') },
    ])
    await progress.locator('[data-upload-file="second.txt"][data-upload-status=failed]').waitFor()
    await progress.locator('[data-upload-file="root.txt"][data-upload-status=done]').waitFor()
    await eventually(() => browser.alerts.length > 0, 'the alert of the refused file')
    assert.deepEqual(browser.alerts, ['Failed to upload second.txt'])
    assert.deepEqual(Object.keys((await storage()).files).sort(), ['Inbox/first.txt', 'Inbox/second.txt', 'Inbox/third.txt', 'root.txt'])

    // A file dragged in from the desktop is uploaded into the open folder.
    const dataTransfer = await page.evaluateHandle(() => {
      const transfer = new DataTransfer()
      transfer.items.add(new File(['from the desktop'], 'dropped.txt', { type: 'text/plain' }))
      return transfer
    })
    await page.locator('[data-file-items]').dispatchEvent('dragover', { dataTransfer })
    await page.locator('[data-file-items]').dispatchEvent('drop', { dataTransfer })
    await progress.locator('[data-upload-file="dropped.txt"][data-upload-status=done]').waitFor()
    await item(page, '/dropped.txt').waitFor()
    assert.equal((await storage()).files['dropped.txt'], 'from the desktop')

    await page.getByRole('searchbox', { name: 'Search files...' }).fill('quarterly')
    const results = page.locator('[data-search-results]')
    await results.locator('[data-result="/Inbox/third.txt"]').waitFor()
    await results.getByText('3 results for "quarterly"').waitFor()
    await screenshot(page, 'files-search-1920')
    await page.setViewportSize({ width: 1024, height: 768 })
    await screenshot(page, 'files-search-1024')
    await page.getByRole('button', { name: 'Clear search' }).click()
    await item(page, '/root.txt').waitFor()
  })

  it('shares a folder with a user who subscribes from the notice in another browser and then browses it', async () => {
    await sim.addUser({ userName: ANNA, password: 'pw' })
    await sim.addUser({ userName: BOB, password: 'pw', mailboxes: { INBOX: [] } })
    await putFile(ANNA, 'Team/plan.txt', 'the plan')
    browser = await openFiles(ANNA)
    const { page } = browser
    await itemAction(page, '/Team', 'permissions')
    const dialog = page.getByRole('dialog', { name: 'Permissions: Team' })
    await dialog.getByText('No permissions set').waitFor()
    await dialog.getByRole('textbox', { name: 'User email' }).fill(BOB)
    await dialog.getByRole('textbox', { name: 'User email' }).press('Enter')
    await dialog.locator(`[data-permission="${BOB}"]`).waitFor()
    assert.equal(await dialog.getByRole('combobox', { name: `Permissions ${BOB}` }).inputValue(), 'lr')
    await eventually(async () => (await storage()).attributes.Team?.acl.some((entry) => entry.user === BOB && entry.rights === 'lr'), 'the access list')
    await screenshot(page, 'files-permissions-1920')
    // A refused change says why and shows the rights that still stand.
    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'fileAttrWrite', errorText: 'Permission denied' }] })
    await dialog.getByRole('combobox', { name: `Permissions ${BOB}` }).selectOption('lrw')
    await eventually(async () => browser.alerts.includes('Failed to update permission: Permission denied'), 'the refusal')
    assert.equal(await dialog.getByRole('combobox', { name: `Permissions ${BOB}` }).inputValue(), 'lr')
    await sim.control('POST', '/__sim/config', { requestFaults: [] })
    await dialog.getByRole('button', { name: 'Close' }).click()
    await item(page, '/Team').locator('[data-shared-mark]').waitFor()

    const bobBrowser = await openBrowser({ viewport: { width: 1280, height: 800 } })
    try {
      const bob = bobBrowser.page
      await signIn(bob, sim, { userName: BOB, password: 'pw' })
      const notice = bob.locator('[data-message-row]', { hasText: 'Access Control List: Team' })
      await notice.click({ timeout: WAIT_MS })
      await bob.locator('[data-offer=subscription]').getByRole('button', { name: 'Subscribe' }).click()
      await eventually(async () => (await sim.control('GET', `/__sim/subscriptions?user=${BOB}`)).files.includes(`~${ANNA}/Team`), 'the subscription')

      await bob.goto(`${sim.url}/#/files`)
      await bob.locator('[data-view=FilesView]').waitFor()
      await bob.locator(`[data-tree-owner="${ANNA}"]`).click()
      await bob.locator(`[data-tree-folder="~${ANNA}/Team"]`).click()
      await bob.locator(`[data-item="~${ANNA}/Team/plan.txt"]`).waitFor()
      await screenshot(bob, 'files-shared-with-me-1280')
      assert.deepEqual(bobBrowser.problems, [])
    } finally {
      await bobBrowser.close()
    }
  })

  it('makes a public link that works without a session, lists it among the shares, and revokes it', async () => {
    await sim.addUser({ userName: ANNA, password: 'pw' })
    await putFile(ANNA, 'Docs/price list.txt', 'public prices')
    browser = await openFiles(ANNA)
    const { page } = browser
    await item(page, '/Docs').dblclick()
    await itemAction(page, '/Docs/price list.txt', 'share')
    const dialog = page.getByRole('dialog', { name: 'Share: price list.txt' })
    await dialog.getByText('Public sharing disabled').waitFor()
    await dialog.getByRole('switch').check()
    const link = await dialog.locator('[data-public-link]').inputValue()
    assert.match(link, new RegExp(`^${sim.url}/~${ANNA}/protected/pwd/[A-Za-z0-9]{8}/price%20list\\.txt$`))
    await screenshot(page, 'files-public-link-1920')
    await dialog.getByRole('button', { name: 'Close' }).click()

    // Fetched from outside the page: no session, no cookie.
    const response = await fetch(link)
    assert.equal(response.status, 200)
    assert.equal(await response.text(), 'public prices')

    await indexReady(page)
    await page.getByRole('button', { name: 'My shared files and folders' }).click()
    const shares = page.locator('[data-files-shares]')
    const entry = shares.locator('[data-shared-entry="Docs/price list.txt"]')
    await entry.locator('[data-public-link-active]').waitFor()
    await screenshot(page, 'files-shares-1920')
    await entry.getByRole('button', { name: 'Revoke public link' }).click()
    await entry.waitFor({ state: 'detached' })
    await shares.getByText('No shared files or folders').waitFor()
    assert.equal((await fetch(link)).status, 404, 'the revoked link answers nothing')
  })

  it('locks a file from its dialog, keeps the dialog locked when unlocking is refused, then unlocks it', async () => {
    await sim.addUser({ userName: ANNA, password: 'pw' })
    await putFile(ANNA, 'readme.txt', 'hello')
    browser = await openFiles(ANNA)
    const { page } = browser
    const openLockDialog = async () => {
      await itemAction(page, '/readme.txt', 'lock')
      return page.getByRole('dialog', { name: 'Lock: readme.txt' })
    }

    let dialog = await openLockDialog()
    await dialog.getByText('Lock this file to prevent others from editing it.').waitFor()
    await dialog.getByRole('button', { name: 'Lock File', exact: true }).click()
    await dialog.getByRole('button', { name: 'Unlock File' }).waitFor()
    assert.equal(await dialog.locator('[data-locked-by]').innerText(), 'You')
    assert.deepEqual(await requestsNamed('fileLock'), ['<fileLock fileName="/readme.txt" timeout="3600"'])
    await dialog.getByRole('button', { name: 'Close' }).click()

    // Opened again, the dialog reads the lock from the server.
    dialog = await openLockDialog()
    await dialog.getByRole('button', { name: 'Unlock File' }).waitFor()
    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'fileUnlock', errorText: 'The file is busy' }] })
    await dialog.getByRole('button', { name: 'Unlock File' }).click()
    await eventually(() => browser.alerts.length > 0, 'the refusal')
    assert.deepEqual(browser.alerts, ['Failed to unlock: The file is busy'])
    await dialog.getByRole('button', { name: 'Unlock File' }).click()
    await dialog.getByRole('button', { name: 'Lock File', exact: true }).waitFor()
    assert.equal(await dialog.locator('[data-locked-by]').count(), 0)
  })
})

describe('the files view after a silent login', () => {
  it('stays in the open folder, where an upload and the search work in the renewed session', async () => {
    await sim.addUser({ userName: ANNA, password: 'pw' })
    await putFile(ANNA, 'Docs/report.txt', 'quarterly report')
    browser = await openBrowser({ viewport: { width: 1920, height: 900 } })
    const { page } = browser
    // A desktop host keeps the password for the session, so a lost session is renewed silently.
    await page.addInitScript(() => {
      window.TERVALO_DESKTOP = true
    })
    await page.goto(`${sim.url}/#/files`)
    await page.locator('#login-server').fill(sim.url)
    await submitLogin(page, ANNA, 'pw')
    await indexReady(page)
    await item(page, '/Docs').dblclick()
    await item(page, '/Docs/report.txt').waitFor()

    const renewed = await renewPageSession(sim, 'the silent login')
    await page.locator('[data-dialog=session-lost]').waitFor({ state: 'detached', timeout: WAIT_MS })
    assert.equal(await page.locator('[data-files-toolbar] [aria-current=page]').innerText(), 'Docs')

    await page.locator('[data-upload-input]').setInputFiles([{ name: 'plan.txt', mimeType: 'text/plain', buffer: Buffer.from('quarterly plan') }])
    await page.locator('[data-upload-progress] [data-upload-file="plan.txt"][data-upload-status=done]').waitFor({ timeout: WAIT_MS })
    await item(page, '/Docs/plan.txt').waitFor({ timeout: WAIT_MS })
    assert.equal((await storage()).files['Docs/plan.txt'], 'quarterly plan')
    assert.ok((await sim.log()).some((entry) => entry.path === `/Session/${renewed.urlID}/sync` && entry.body.includes('<fileWrite')), 'written in the new session')

    await page.getByRole('searchbox', { name: 'Search files...' }).fill('quarterly')
    await page.locator('[data-search-results] [data-result="/Docs/plan.txt"]').waitFor({ timeout: WAIT_MS })
    await screenshot(page, 'files-after-silent-login-1920')
  })
})
