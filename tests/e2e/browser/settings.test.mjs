// The settings page in a browser against the simulated server: the sections a browser shows,
// preference changes collected until "Save Changes" and read back after a reload, a save the
// server refuses, and the sections that save themselves.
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

/** The first true-like answer of `check`, asked every 200 ms for up to the shared wait. */
async function eventually(check) {
  const deadline = Date.now() + WAIT_MS
  for (;;) {
    const value = await check()
    if (value || Date.now() > deadline) return value
    await new Promise((done) => setTimeout(done, 200))
  }
}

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
    await eventually(async () => (await page.getByLabel('Display Name').inputValue()) === 'Anna Maria Berg')
    assert.equal(await page.getByLabel('Display Name').inputValue(), 'Anna Maria Berg')
    assert.equal(await page.getByLabel('Automatic Logout').inputValue(), '1800')
    assert.equal(await page.getByLabel('Start in full screen').isChecked(), true)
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
