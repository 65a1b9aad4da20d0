// Logging in through the login view of a browser: the route guard, the second factor, the
// server's refusals and the choice of language.
import assert from 'node:assert/strict'
import { beforeEach, describe, it } from 'node:test'
import { hashRoute, openBrowser, screenshot, submitLogin, useSimulator } from './harness.mjs'

const SECRET = 'JBSWY3DPEHPK3PXP'
const sim = useSimulator()
let browser

beforeEach(async () => {
  browser = await openBrowser()
})

describe('the login view in a browser', () => {
  it('takes a protected route without a session to the login route, remembering where to go', async () => {
    const { page } = browser
    await page.goto(`${sim.url}/#/calendar`)
    await page.locator('[data-view=LoginView]').waitFor()
    assert.equal(hashRoute(page), '/login?redirect=/calendar')
    assert.equal(await page.locator('#login-server').count(), 0, 'a browser has no server field')
    assert.equal(await page.locator('input[name=pw-mode]').count(), 0, 'a browser keeps no password')
    await screenshot(page, 'login-light')
  })

  it('logs in with a TOTP code and opens the requested view', async () => {
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg', x2auth: true, totpSecret: SECRET })
    await page.goto(`${sim.url}/#/calendar`)
    await submitLogin(page, 'anna', 'pw')
    const panel = page.locator('[data-panel=second-factor]')
    await panel.and(page.locator('[data-step=select]')).waitFor()
    assert.equal(hashRoute(page), '/login?redirect=/calendar', 'the route waits for the second factor')
    await panel.getByRole('button', { name: 'Use Authenticator App' }).click()
    await panel.and(page.locator('[data-step=code]')).waitFor()
    await page.locator('input[name=x2auth-code]').fill(await sim.totp(SECRET))
    await panel.getByRole('button', { name: 'Verify' }).click()
    await page.locator('[data-view=CalendarView]').waitFor()
    assert.equal(hashRoute(page), '/calendar')
    assert.equal(await page.locator('[data-user]').textContent(), 'Anna Berg')
    const [session] = await sim.sessions()
    assert.equal(session.authenticated, true)
  })

  it("shows the server's refusal of a wrong code and stays on the code step", async () => {
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', x2auth: true, totpSecret: SECRET })
    await page.goto(`${sim.url}/#/`)
    await submitLogin(page, 'anna', 'pw')
    await page.getByRole('button', { name: 'Use Authenticator App' }).click()
    const code = page.locator('input[name=x2auth-code]')
    await code.fill('000000')
    await page.getByRole('button', { name: 'Verify' }).click()
    await page.getByRole('alert').filter({ hasText: 'Wrong verification code' }).waitFor()
    assert.equal(await code.inputValue(), '', 'the code field is emptied for another try')
    assert.equal(await page.locator('[data-panel=second-factor]').getAttribute('data-step'), 'code')
    assert.match(hashRoute(page), /^\/login/)
  })

  it("shows the server's refusal of a wrong password and keeps the fields", async () => {
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw' })
    await page.goto(`${sim.url}/#/`)
    await submitLogin(page, 'anna', 'wrong')
    await page.getByRole('alert').filter({ hasText: 'Incorrect password or account name' }).waitFor()
    assert.equal(await page.locator('#login-username').inputValue(), 'anna')
    assert.deepEqual(await sim.sessions(), [])
  })

  it('switches to German and back, on the login view and from the account preference', async () => {
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', prefs: { Language: 'de' } })
    await page.goto(`${sim.url}/#/`)
    const title = page.locator('[data-view=LoginView] h1')
    await title.waitFor()
    await page.evaluate(() => window.setLanguage('de'))
    assert.equal(await title.textContent(), 'Bei Ihrem Konto anmelden')
    await page.evaluate(() => window.setLanguage('en'))
    assert.equal(await title.textContent(), 'Sign in to your account')

    await submitLogin(page, 'anna', 'pw')
    const calendarEntry = page.locator('[data-nav="/calendar"]')
    await calendarEntry.filter({ hasText: 'Kalender' }).waitFor()
    assert.equal(await page.evaluate(() => localStorage.getItem('tervalo-locale')), 'de')
    await page.evaluate(() => window.setLanguage('en'))
    await calendarEntry.filter({ hasText: 'Calendar' }).waitFor()
  })
})
