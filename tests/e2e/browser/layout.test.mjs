// The signed-in layout in a browser: the theme from the layout preference, the sidebar and the
// mail view's resizable panes, whose widths the preference keeps.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, pauseClock, screenshot, signIn, useSimulator } from './harness.mjs'

const sim = useSimulator()
let browser

async function rootTheme(page) {
  return page.evaluate(() => ({
    dark: document.documentElement.classList.contains('dark'),
    theme: document.documentElement.dataset.theme,
    body: getComputedStyle(document.body).backgroundColor,
  }))
}

async function storedLayout() {
  const entry = (await sim.log()).filter((e) => e.body.includes('<prefsStore')).at(-1)
  if (!entry) return null
  const text = /<Tervalo>([\s\S]*)<\/Tervalo>/.exec(entry.body)[1]
  return JSON.parse(text.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&apos;/g, "'").replace(/&amp;/g, '&'))
}

describe('the signed-in layout in a browser', () => {
  it('applies the dark theme of the layout preference, which the login view keeps after signing out', async () => {
    browser = await openBrowser()
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg', prefs: { Tervalo: '{"theme":"dark"}' } })
    await signIn(page, sim, { userName: 'anna', password: 'pw' })
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'))
    assert.deepEqual(await rootTheme(page), { dark: true, theme: 'dark', body: 'rgb(17, 24, 39)' })
    assert.equal(await page.locator('[data-pane=messages]').evaluate((el) => getComputedStyle(el.closest('.bg-white')).backgroundColor), 'rgb(31, 41, 55)')
    await screenshot(page, 'layout-dark')

    // Only a layout changes the theme: the login view after signing out keeps it.
    await page.locator('[data-action=sign-out]').click()
    await page.locator('[data-view=LoginView]').waitFor()
    assert.equal((await rootTheme(page)).dark, true)
    await screenshot(page, 'login-dark')
  })

  it('stays light by default in a light system, and follows a dark system for "system"', async () => {
    browser = await openBrowser({ colorScheme: 'light' })
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg' })
    await signIn(page, sim, { userName: 'anna', password: 'pw' })
    await page.locator('[data-view=MailView]').waitFor()
    const light = await rootTheme(page)
    assert.deepEqual([light.dark, light.theme], [false, 'system'])
    assert.notEqual(light.body, 'rgb(17, 24, 39)')
    await screenshot(page, 'layout-light')

    // The system's scheme is read when the theme is applied: a new layout reads it again.
    await page.emulateMedia({ colorScheme: 'dark' })
    await page.locator('[data-nav="/chat"]').click()
    await page.locator('[data-view=ChatView]').waitFor()
    assert.deepEqual(await rootTheme(page), { dark: true, theme: 'system', body: 'rgb(17, 24, 39)' })
  })

  it('keeps the mail panes within their limits and stores the widths after a drag', async () => {
    // Wide enough for the widest reading pane beside a usable message list.
    browser = await openBrowser({ viewport: { width: 2400, height: 900 } })
    const { page } = browser
    // The page runs on a clock the test holds: the drags come one right after the other as a
    // person's would, however long the machine takes to run them.
    await page.clock.install()
    await sim.addUser({ userName: 'anna', password: 'pw' })
    await signIn(page, sim, { userName: 'anna', password: 'pw' })
    const mailboxes = page.locator('[data-pane=mailboxes]')
    const reading = page.locator('[data-pane=reading]')
    const width = async (pane) => (await pane.boundingBox()).width

    async function drag(handle, dx) {
      const box = await page.locator(`[data-handle=${handle}]`).boundingBox()
      const x = box.x + box.width / 2
      const y = box.y + box.height / 2
      await page.mouse.move(x, y)
      await page.mouse.down()
      await page.mouse.move(x + dx, y, { steps: 10 })
      assert.equal(await page.evaluate(() => document.body.style.cursor), 'col-resize')
      await page.mouse.up()
      assert.equal(await page.evaluate(() => document.body.style.cursor), '')
    }

    assert.equal(await width(mailboxes), 192)
    await pauseClock(page)
    await drag('mailboxes', 60)
    assert.equal(await width(mailboxes), 252)
    await drag('mailboxes', 400)
    assert.equal(await width(mailboxes), 300)
    await drag('mailboxes', -400)
    assert.equal(await width(mailboxes), 120)

    assert.equal(await width(reading), 550)
    await drag('reading', -1200)
    assert.equal(await width(reading), 1400)
    await drag('reading', 1300)
    assert.equal(await width(reading), 300)

    await page.clock.resume()
    const stored = await eventually(async () => {
      const layout = await storedLayout()
      return layout?.readingPaneWidth === 300 ? layout : null
    }, 'the stored pane widths')
    assert.deepEqual({ sidebarWidth: stored.sidebarWidth, readingPaneWidth: stored.readingPaneWidth }, { sidebarWidth: 120, readingPaneWidth: 300 })
    assert.equal((await sim.log()).filter((e) => e.body.includes('<prefsStore')).length, 1, 'the drags were saved in one request')
  })

  it('collapses the sidebar to its icons and keeps the choice', async () => {
    browser = await openBrowser()
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg' })
    await signIn(page, sim, { userName: 'anna', password: 'pw' })
    const sidebar = page.locator('aside')
    await page.locator('[data-action=toggle-sidebar]').click()
    await page.locator('aside[data-sidebar=collapsed]').waitFor()
    // 4 rem once its 300 ms transition has run.
    assert.equal(await eventually(async () => (await sidebar.boundingBox()).width === 64, 'the collapsed sidebar'), true)
    assert.equal(await page.locator('[data-nav="/calendar"]').textContent(), '')
    assert.equal((await eventually(async () => (await storedLayout())?.sidebarCollapsed, 'the stored collapsed sidebar')), true)
  })

  it('shows only the icons in a narrow window, opens them for the moment and stores nothing', async () => {
    browser = await openBrowser({ viewport: { width: 1024, height: 768 } })
    const { page } = browser
    await sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg' })
    await signIn(page, sim, { userName: 'anna', password: 'pw' })
    const toggle = page.locator('[data-action=toggle-sidebar]')
    await page.locator('aside[data-sidebar=collapsed]').waitFor()
    await toggle.click()
    await page.locator('aside[data-sidebar=expanded]').waitFor()
    await screenshot(page, 'layout-narrow-sidebar-open-1024')

    // The next stored change (the list's layout) carries the sidebar as the user left it for
    // wide windows, and is the only write: opening the icons for the moment stored nothing.
    await page.locator('[data-action=cycle-layout]').click()
    const stored = await eventually(async () => {
      const layout = await storedLayout()
      return layout?.emailListLayout === 'twoline' ? layout : null
    }, 'the stored list layout')
    assert.equal(stored.sidebarCollapsed, false)
    assert.equal((await sim.log()).filter((e) => e.body.includes('<prefsStore')).length, 1)
    await toggle.click()
    await page.locator('aside[data-sidebar=collapsed]').waitFor()

    // A wide window shows the stored choice again: the expanded sidebar.
    await page.setViewportSize({ width: 1920, height: 1080 })
    await page.locator('aside[data-sidebar=expanded]').waitFor()
  })
})
