// The settings page in a browser against the simulated server: the sections a browser shows,
// preference changes collected until "Save Changes" and read back after a reload, a save the
// server refuses, and the sections that save themselves.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator } from './harness.mjs'

const sim = useSimulator()
let browser

/** The bodies of the prefsStore requests the page sent, oldest first. */
async function prefsStores() {
  return (await sim.log()).filter((entry) => entry.body.includes('<prefsStore')).map((entry) => /<prefsStore[^>]*>([\s\S]*?)<\/prefsStore>|<prefsStore[^>]*\/>/.exec(entry.body)[1] ?? '')
}

async function openSettings(page, section) {
  await signIn(page, sim, { userName: 'anna', password: 'pw', route: section ? `/settings?section=${section}` : '/settings' })
  await page.locator('[data-view=SettingsView] [data-section], [data-view=SettingsView] [data-pref]').first().waitFor()
}

describe('the settings page in a browser', () => {
  it('shows the sections of a browser and their fallbacks, and saves the changed keys in one request', async () => {
    browser = await openBrowser({ viewport: { width: 1024, height: 768 } })
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg', prefs: { RealName: 'Anna Berg' } })
    await openSettings(page)

    const nav = page.locator('nav[aria-label=Settings] button')
    assert.equal(await nav.count(), 21, 'a browser shows no desktop-only section')
    assert.equal(await nav.first().textContent(), 'General')
    assert.equal(await page.getByRole('button', { name: 'External Accounts' }).count(), 0)
    assert.equal(await page.getByLabel('Username').inputValue(), 'anna')
    assert.equal(await page.getByLabel('Automatic Logout').inputValue(), '0')
    assert.equal(await page.getByLabel('Notification display time (seconds)').inputValue(), '5')
    assert.match(await page.locator('[data-service-row]').first().textContent(), /^ tervalo protocol 1: Email Index (initialized|not configured|checking\.\.\.)$/)
    await screenshot(page, 'settings-general-1024')

    await page.getByLabel('Display Name').fill('Anna B.')
    await page.getByLabel('Automatic Logout').selectOption('1800')
    await page.getByLabel('Display Name').fill('Anna Maria Berg')
    await page.getByLabel('Start in full screen').check()
    await page.getByRole('button', { name: 'Save Changes' }).click()
    await page.getByRole('button', { name: 'Save Changes' }).waitFor({ state: 'detached' })
    assert.deepEqual(await prefsStores(), [
      '<RealName>Anna Maria Berg</RealName><AutoLogoutTimeout>1800</AutoLogoutTimeout><ZelqStartFullscreen>YES</ZelqStartFullscreen>',
    ])

    // Fallbacks the other parts of the program read: the mail folders and the work day.
    await page.getByRole('button', { name: 'Mail', exact: true }).click()
    assert.equal(await page.getByLabel('Sent folder').inputValue(), 'Sent Items')
    assert.equal(await page.getByLabel('Junk folder').inputValue(), 'Junk')
    await page.getByRole('button', { name: 'Calendar', exact: true }).click()
    assert.equal(await page.getByLabel('Work day ends').inputValue(), '61200')
    assert.equal(await page.getByLabel('Work day starts').locator('option:checked').textContent(), '9:00 AM')

    await page.reload()
    await page.getByRole('button', { name: 'General' }).click()
    await eventually(async () => (await page.getByLabel('Display Name').inputValue()) === 'Anna Maria Berg', 'the display name read back')
    assert.equal(await page.getByLabel('Display Name').inputValue(), 'Anna Maria Berg')
    assert.equal(await page.getByLabel('Automatic Logout').inputValue(), '1800')
    assert.equal(await page.getByLabel('Start in full screen').isChecked(), true)
  })

  it('shows every section with empty preferences without an error', async () => {
    browser = await openBrowser({ viewport: { width: 1024, height: 768 } })
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw' })
    await openSettings(page)
    const nav = page.locator('nav[aria-label=Settings] button')
    for (let index = 0; index < (await nav.count()); index += 1) {
      const label = (await nav.nth(index).textContent()).trim()
      await nav.nth(index).click()
      assert.equal((await page.locator('[data-view=SettingsView] header h2').textContent()).trim(), label)
    }
    await page.getByRole('button', { name: 'Offline Cache' }).click()
    await page.locator('[data-cache-folder=INBOX]').waitFor()
    await screenshot(page, 'settings-cache-1024')
    await page.getByRole('button', { name: 'Rules & Filters' }).click()
    await page.getByText('Rule management coming soon...').waitFor()
  })

  it('writes a changed name twice and the language once as two elements, the name first, and switches the language', async () => {
    browser = await openBrowser({ viewport: { width: 1920, height: 1080 } })
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw' })
    await openSettings(page)
    await page.getByLabel('Display Name').fill('A')
    await page.getByLabel('Language').selectOption('de')
    await page.getByLabel('Anzeigename').fill('A & <B>')
    await page.getByRole('button', { name: 'Änderungen speichern' }).click()
    await page.getByRole('button', { name: 'Änderungen speichern' }).waitFor({ state: 'detached' })
    assert.deepEqual(await prefsStores(), ['<RealName>A &amp; &lt;B&gt;</RealName><Language>de</Language>'])
    await screenshot(page, 'settings-general-1920-de')
  })

  it("shows the server's refusal and keeps what the user chose, still unsaved", async () => {
    browser = await openBrowser()
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', lockedPrefs: ['TimeZone'] })
    await openSettings(page)
    await page.getByLabel('Time Zone').selectOption('Europe/Vienna')
    await page.getByRole('button', { name: 'Save Changes' }).click()
    await page.getByRole('alert').waitFor()
    assert.equal(await page.getByRole('alert').textContent(), 'The preference TimeZone is locked by the administrator')
    assert.equal(await page.getByLabel('Time Zone').inputValue(), 'Europe/Vienna')
    assert.equal(await page.getByRole('button', { name: 'Save Changes' }).isVisible(), true)
    await screenshot(page, 'settings-refused')

    // Leaving with the change unsaved asks first; declining stays on the page.
    const asked = new Promise((done) => page.once('dialog', (dialog) => done(dialog.message()) || dialog.dismiss()))
    await page.locator('[data-layout=MainLayout] a[href="#/"]').first().click()
    assert.equal(await asked, 'You have unsaved changes. Leave the settings and lose them?')
    assert.equal(await page.locator('[data-view=SettingsView]').count(), 1)
  })
})

describe('the sections that save themselves', () => {
  it('saves the vacation reply and the forwarding with their own buttons, each with its keys in order', async () => {
    browser = await openBrowser()
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw' })
    await openSettings(page, 'vacation')

    await page.getByLabel('Enable the vacation auto-reply').check()
    await page.getByLabel('Vacation message').fill('Back on Monday & later')
    await page.getByLabel('Set an end date').first().check()
    await page.locator('input[type=date]').nth(1).fill('2027-01-04')
    await page.getByRole('button', { name: 'Save Vacation Settings' }).click()
    await eventually(async () => (await prefsStores()).length === 1, 'the vacation save')

    await page.getByLabel('Keep a copy').uncheck()
    await page.getByLabel('Redirect to').fill('desk@example.test')
    await page.getByRole('button', { name: 'Save Forwarding' }).click()
    await eventually(async () => (await prefsStores()).length === 2, 'the forwarding save')
    assert.deepEqual(await prefsStores(), [
      '<FakeVacationMessage>YES</FakeVacationMessage><VacationMessageText>Back on Monday &amp; later</VacationMessageText>' +
        '<FakeStartDate>NO</FakeStartDate><vacation_starts/><FakeEndDate>YES</FakeEndDate><vacation_ends>2027-01-04</vacation_ends>' +
        '<FakeVacationNotify>NO</FakeVacationNotify><VacationNotifyText/>',
      '<redirectAll>NO</redirectAll><RedirectTo>desk@example.test</RedirectTo><keepACopy>NO</keepACopy><isHuman>NO</isHuman>',
    ])
    await screenshot(page, 'settings-vacation')

    await page.reload()
    await page.getByLabel('Vacation message').waitFor()
    assert.equal(await page.getByLabel('Vacation message').inputValue(), 'Back on Monday & later')
    assert.equal(await page.getByLabel('Keep a copy').isChecked(), false)
  })

  it('adds a label, keeps the built-in ones and saves the list with its button', async () => {
    browser = await openBrowser()
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw' })
    await openSettings(page, 'labels')
    const names = page.getByLabel('Label name', { exact: true })
    await eventually(async () => (await names.count()) === 5, 'the built-in labels')
    const builtIn = await names.count()
    // A built-in label cannot be removed.
    assert.equal(await page.getByRole('button', { name: 'Remove' }).first().isDisabled(), true)

    await page.getByRole('button', { name: '+ Add custom label' }).click()
    await names.last().fill('Invoices')
    await page.getByRole('button', { name: 'Save Labels' }).click()
    await page.getByRole('button', { name: 'Save Labels' }).waitFor({ state: 'detached' })
    const [stored] = await prefsStores()
    assert.match(stored, /<MessageTags>.*Invoices.*<\/MessageTags>/)

    await page.reload()
    await eventually(async () => (await names.count()) === builtIn + 1, 'the added label after the reload')
    assert.equal(await names.last().inputValue(), 'Invoices')
  })

  it('edits a signature in the rich-text editor and keeps it after a reload', async () => {
    browser = await openBrowser({ viewport: { width: 1024, height: 768 } })
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', prefs: { VadsSignatures: JSON.stringify([{ name: 'Work', text: '<p>Old</p>' }]) } })
    await openSettings(page, 'signatures')

    await page.getByRole('button', { name: '+ Add Signature' }).click()
    assert.equal(await page.getByLabel('Signature name').last().inputValue(), 'Signature 2')
    const editor = page.getByRole('textbox', { name: 'Signature 2' })
    await editor.click()
    await page.keyboard.type('Anna Berg')
    await page.keyboard.press('Control+b')
    await page.keyboard.type(' Sales')
    await screenshot(page, 'settings-signatures-1024')
    await page.getByRole('button', { name: 'Save Signatures' }).click()
    await page.getByRole('button', { name: 'Save Signatures' }).waitFor({ state: 'detached' })

    await page.reload()
    await page.getByRole('textbox', { name: 'Signature 2' }).waitFor()
    assert.equal(await page.getByRole('textbox', { name: 'Signature 2' }).innerHTML(), '<p>Anna Berg<strong> Sales</strong></p>')
    assert.equal(await page.getByRole('textbox', { name: 'Work' }).innerText(), 'Old')
  })
})

describe('the consoles of the settings page', () => {
  it('gives a user a delegation with send-as through the access-rights console', async () => {
    browser = await openBrowser({ viewport: { width: 1920, height: 1080 } })
    const { page } = browser
    await sim.control('POST', '/__sim/config', { programs: ['accessrights'] })
    await sim.addUser({ userName: 'bob', password: 'pw' })
    await sim.addUser({ userName: 'anna', password: 'pw', mailboxes: { Projects: { acl: { bob: 'lrs' } } } })
    await openSettings(page, 'accessrights')
    await page.getByText('Projects').waitFor()
    await page.getByLabel('User', { exact: true }).fill('bob')
    await page.getByLabel('Delegate bob').check()
    await page.getByLabel('Send As bob').check()
    await page.getByRole('button', { name: 'Save', exact: true }).click()
    await page.locator('[data-delegation-row=bob]').waitFor()
    assert.match((await sim.log()).map((entry) => entry.body).join('\n'), /<accountACLUpdate[^>]*><aclElem pattern="bob">x<\/aclElem><\/accountACLUpdate>/)
    await screenshot(page, 'settings-access-rights-1920')
  })

  it('sets up the second factor from the page and takes an unconfirmed secret back when the section or the page is left', async () => {
    browser = await openBrowser()
    const { page } = browser
    await sim.control('POST', '/__sim/config', { programs: ['accessrights'] })
    await sim.addUser({ userName: 'anna', password: 'pw' })
    await openSettings(page, 'securemail')
    await page.getByRole('button', { name: 'Set up TOTP' }).click()
    await page.locator('[data-totp-secret]').waitFor()

    // Leaving the half-done setup stores the secret empty again.
    await page.getByRole('button', { name: 'General' }).click()
    assert.equal(await eventually(async () => (await prefsStores()).includes('<TOTP/>'), 'the cleared secret'), true)

    // A sign-out in the middle of a setup takes the secret back before the session ends.
    await page.getByRole('button', { name: 'Secure Mail' }).click()
    await page.getByRole('button', { name: 'Set up TOTP' }).click()
    await page.locator('[data-totp-secret]').waitFor()
    await sim.control('DELETE', '/__sim/log')
    await page.locator('[data-action=sign-out]').click()
    await page.locator('[data-view=LoginView]').waitFor()
    const bodies = (await sim.log()).map((entry) => entry.body)
    const cleared = bodies.findIndex((body) => body.includes('<TOTP/>'))
    assert.ok(cleared >= 0 && cleared < bodies.findIndex((body) => body.includes('<bye')), bodies.join('\n'))
    await signIn(page, sim, { userName: 'anna', password: 'pw', route: '/settings?section=securemail' })

    // Reloading (or closing) the page mid-setup unmounts nothing: a request that outlives the
    // page takes the secret back.
    await page.getByRole('button', { name: 'Set up TOTP' }).click()
    await page.locator('[data-totp-secret]').waitFor()
    await sim.control('DELETE', '/__sim/log')
    await page.reload()
    assert.equal(await eventually(async () => (await prefsStores()).includes('<TOTP/>'), 'the cleared secret'), true)
    await page.locator('[data-view=SettingsView] [data-section]').first().waitFor()

    await page.getByRole('button', { name: 'Secure Mail' }).click()
    await page.getByRole('button', { name: 'Set up TOTP' }).click()
    const secret = (await page.locator('[data-totp-secret]').textContent()).trim()
    await page.getByLabel('Enter the 6-digit code from your app').fill(await sim.totp(secret))
    await page.getByRole('button', { name: 'Verify & Activate' }).click()
    await page.getByText('TOTP has been set up successfully.').waitFor()
    // The enforcement checkbox has the size of the other settings' boxes and sits on its title's line.
    const box = await page.locator('[data-action=enforce-totp]').boundingBox()
    const title = await page.getByText('Require TOTP at login', { exact: true }).boundingBox()
    assert.ok(box.width >= 16 && box.height >= 16, `the checkbox is ${box.width} × ${box.height} px`)
    const offset = box.y + box.height / 2 - (title.y + title.height / 2)
    assert.ok(Math.abs(offset) <= 1.5, `the checkbox sits ${offset} px off its title's line`)
    await screenshot(page, 'settings-second-factor')
  })
})

describe('the S/MIME certificate block', () => {
  for (const width of [1024, 1920]) {
    it(`shows the stored certificate, unlocks and locks its key, and fits the page (${width} px)`, async () => {
      browser = await openBrowser({ viewport: { width, height: 900 } })
      const { page } = browser
      await sim.addUser({ userName: 'anna', password: 'pw', smime: { storagePassword: 'store-pw' } })
      await openSettings(page, 'securemail')
      const block = page.locator('[data-section=smime-certificate]')
      await block.getByText('Certificate installed').waitFor()
      await block.getByText(/^Locked — /).waitFor()
      await block.getByLabel('Key password').fill('store-pw')
      await block.getByRole('button', { name: 'Unlock', exact: true }).click()
      await block.getByRole('button', { name: 'Lock', exact: true }).waitFor()
      await block.locator('summary').click()
      await block.scrollIntoViewIfNeeded()
      // Nothing of the block runs out of the page sideways.
      const overflow = await block.evaluate((node) => [...node.querySelectorAll('*')].some((child) => child.getBoundingClientRect().right > window.innerWidth))
      assert.equal(overflow, false)
      await screenshot(page, `settings-smime-certificate-${width}`)
      await block.getByRole('button', { name: 'Lock', exact: true }).click()
      await block.getByLabel('Key password').waitFor()
    })
  }
})

describe('the offline cache section', () => {
  it('builds the cache of the chosen folders, clears one of them, and resets every database', async () => {
    browser = await openBrowser({ viewport: { width: 1024, height: 768 } })
    const { page } = browser
    // Server dates of the given number of days ago.
    const daysAgo = (days) => new Date(Date.now() - days * 86_400_000).toISOString().replace(/[-:]/g, '').slice(0, 15)
    const note = (days) => ({ from: 'zoe@example.test', to: ['anna'], subject: `Note ${days}`, date: daysAgo(days) })
    await sim.addUser({ userName: 'anna', password: 'pw', mailboxes: { INBOX: [1, 2, 3, 90].map(note), Archive: [4, 5].map(note), Projects: [note(6)] } })
    await openSettings(page, 'cache')
    // Only the last 30 days: the message of three months ago stays on the server.
    await page.getByLabel('Email time frame').selectOption({ label: 'Last 30 days' })
    const row = (path) => page.locator(`[data-cache-folder="${path}"]`)
    const confirmations = []
    page.on('dialog', (dialog) => {
      confirmations.push(dialog.message())
      void dialog.accept()
    })

    await row('INBOX').getByRole('checkbox').check()
    await row('Archive').getByRole('checkbox').check()
    await page.getByRole('button', { name: 'Build Cache' }).click()
    await row('INBOX').filter({ hasText: 'Cached · 3' }).waitFor()
    await row('Archive').filter({ hasText: 'Cached · 2' }).waitFor()
    await page.locator('[data-panel=sync-progress]').filter({ hasText: '2 emails' }).waitFor()
    assert.match(await row('Projects').textContent(), /Not cached/)
    const syncs = (await sim.log()).filter((entry) => entry.body.includes('<mailboxSync'))
    assert.deepEqual(
      syncs.map((entry) => /folder="([^"]+)"[^>]*syncID="0"|syncID="0"[^>]*folder="([^"]+)"/.exec(entry.body)?.slice(1).find(Boolean)),
      ['INBOX-MM-1', 'Archive-MM-1'],
      'one first synchronisation per chosen folder, one after the other',
    )
    await screenshot(page, 'settings-cache-1024')

    // Clearing asks first and clears only the chosen folder.
    await row('Archive').getByRole('checkbox').uncheck()
    await page.getByRole('button', { name: 'Clear Cache' }).click()
    await row('INBOX').filter({ hasText: 'Not cached' }).waitFor()
    assert.match(await row('Archive').textContent(), /Cached · 2/)

    await page.getByRole('button', { name: 'Reset all databases' }).click()
    await page.getByRole('status').filter({ hasText: 'All databases deleted. Cache will rebuild on next sync.' }).waitFor()
    await row('Archive').filter({ hasText: 'Not cached' }).waitFor()
    assert.deepEqual(confirmations, [
      'Clear cache for 1 folder(s)? This cannot be undone.',
      'This will delete ALL local databases (email cache, search index, desktop cache). You will need to rebuild the cache after this. Continue?',
    ])
  })
})
