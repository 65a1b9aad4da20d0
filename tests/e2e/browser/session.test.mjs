// The session after login in a browser: losing it, signing out, and resuming it after a reload.
import assert from 'node:assert/strict'
import { beforeEach, describe, it } from 'node:test'
import { advanceClockUntil, eventually, hashRoute, openBrowser, pauseClock, screenshot, signIn, submitLogin, useSimulator } from './harness.mjs'

const sim = useSimulator()
let browser

beforeEach(async () => {
  await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg' })
  browser = await openBrowser()
})

const activeSession = async () => (await sim.sessions()).find((s) => s.options.reportMailboxChanges === 'yes' && !s.ended)
const loginCount = async () => (await sim.log()).filter((entry) => entry.path === '/TARNELLogin/').length

describe('the session monitor in a browser', () => {
  it('answers a session ended with 404 with the session-lost dialog, then the login route', async () => {
    const { page } = browser
    // The page runs on a clock the test holds, so the 2000 ms before the redirect pass only when
    // the test lets them, however slowly the machine runs the steps in between.
    await page.clock.install()
    await signIn(page, sim, { userName: 'anna', password: 'pw', route: '/contacts' })
    await pauseClock(page)
    const session = await activeSession()
    await sim.control('POST', `/__sim/sessions/${session.urlID}/end`, { status: 404 })

    // Time moves on in steps far shorter than that delay until the loss shows.
    const dialog = page.locator('[data-dialog=session-lost]')
    await advanceClockUntil(page, () => dialog.isVisible())
    assert.equal(await dialog.locator('h2').textContent(), 'Session Expired')
    // The reason names whichever request met the ended session first: the long poll or an
    // ordinary request of the view. Both carry the status the server answered.
    assert.match((await dialog.locator('[data-reason]').textContent()).trim(), /^Session expired \((async poll )?HTTP 404\)$/)
    assert.equal(hashRoute(page), '/contacts', 'the redirect waits while the dialog shows')

    // "Login Now" only hides the dialog; the redirect still comes after its 2000 ms.
    await dialog.getByRole('button', { name: 'Login Now' }).dispatchEvent('click')
    assert.equal(hashRoute(page), '/contacts', 'the button does not hasten the redirect')
    await page.clock.resume()
    await dialog.waitFor({ state: 'detached' })
    await page.waitForURL(/#\/login/)
    await page.locator('[data-view=LoginView]').waitFor()
    assert.equal(await loginCount(), 1, 'a browser keeps no credentials for a silent login')
  })

  it('signs out to the login route without a silent login or a session-lost dialog', async () => {
    const { page } = browser
    await signIn(page, sim, { userName: 'anna', password: 'pw' })
    const session = await activeSession()
    await page.locator('[data-action=sign-out]').click()
    await page.locator('[data-view=LoginView]').waitFor()
    assert.equal(hashRoute(page), '/login')
    assert.ok((await sim.sessions()).find((s) => s.urlID === session.urlID).ended, 'the server said goodbye')
    // Longer than the monitor's redirect delay: nothing more may happen.
    await page.waitForTimeout(2500)
    assert.equal(await page.locator('[data-dialog=session-lost]').count(), 0)
    assert.equal(await loginCount(), 1)
    assert.equal(hashRoute(page), '/login')
    assert.deepEqual(
      await page.evaluate(() => [localStorage.getItem('tervalo-resume-urlid'), localStorage.getItem('tarnel_server')]),
      [null, null],
    )
  })

  it('logs in again on its own in a desktop host, where the new session hears chat and keeps the chosen presence', async () => {
    const { page } = browser
    await sim.addUser({ userName: 'bob', password: 'pw', realName: 'Bob Stone', im: { roster: [{ jid: 'anna' }] } })
    // A desktop host keeps the password for the session, so a lost session is renewed silently.
    await page.addInitScript(() => {
      window.TERVALO_DESKTOP = true
    })
    await page.goto(`${sim.url}/#/`)
    await page.locator('#login-server').fill(sim.url)
    await submitLogin(page, 'anna', 'pw')
    await page.locator('[data-layout=MainLayout]').waitFor()
    const presenceName = page.locator('[data-presence-name]')
    await presenceName.getByText('Online', { exact: true }).waitFor()
    await page.locator('[data-action=presence-menu]').click()
    await page.locator('[data-presence=busy]').click()
    await presenceName.getByText('Busy', { exact: true }).waitFor()

    const first = await activeSession()
    await sim.control('POST', `/__sim/sessions/${first.urlID}/end`, { status: 404 })
    const renewed = await eventually(async () => {
      const session = await activeSession()
      return session && session.urlID !== first.urlID && session.imSignals.includes('readIM') ? session : null
    }, 'the silent login to bind the chat events')
    assert.equal(await loginCount(), 2)
    const presenceSets = async () =>
      (await sim.log()).filter((entry) => entry.path === `/Session/${renewed.urlID}/sync` && entry.body.includes('<presenceSet'))
    const [told] = await eventually(presenceSets, 'the presence told to the new session')
    assert.match(told.body, /<presence>dnd<\/presence>/)

    // Bob writes to the new session; the page shows it.
    const query = new URLSearchParams({ errorAsXML: '1', userName: 'bob', password: 'pw', version: '6.1' })
    const bob = /urlID="([^"]+)"/.exec(await (await fetch(`${sim.url}/TARNELLogin/?${query}`)).text())[1]
    await fetch(`${sim.url}/Session/${bob}/sync`, {
      method: 'POST',
      headers: { 'Content-Type': 'text/xml' },
      body: '<TARNEL><sendIM peer="anna" type="chat" id="m"><body>Are you back?</body></sendIM></TARNEL>',
    })
    await page.locator('[data-chat-popup=bob]', { hasText: 'Are you back?' }).waitFor()
    await page.locator('[data-dialog=session-lost]').waitFor({ state: 'detached' })
    assert.equal(await presenceName.textContent(), 'Busy')
    assert.equal((await presenceSets()).length, 1, 'the presence is told once per session')
    await screenshot(page, 'session-renewed-chat')
  })

  it('resumes the session after a reload and opens the view asked for', async () => {
    const { page } = browser
    await signIn(page, sim, { userName: 'anna', password: 'pw', route: '/notes' })
    await page.reload()
    await page.locator('[data-view=NotesView]').waitFor()
    assert.equal(hashRoute(page), '/notes')
    assert.equal(await loginCount(), 1, 'no second login')
    // The standard mailboxes are opened and closed once at sign-in; other handles (the notes view's
    // notebook, the calendar's invitation scan of the INBOX) open and close on their own schedule.
    const standard = ['INBOX', 'Drafts', 'Sent Items', 'Trash', 'Junk'].map((name) => `${name}-MM-1`)
    const closed = (await sim.sessions())[0].closedFolders.filter((handle) => standard.includes(handle))
    assert.deepEqual(closed, standard)
  })
})
