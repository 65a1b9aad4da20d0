// The message display policy in Chromium: the real sanitiser and message frame, built from the
// web application's sources into a page of their own, with hostile mail shown both sanitised and
// raw. Nothing a message carries may run, in the frame or in the page, and no click may navigate
// the frame.
import assert from 'node:assert/strict'
import { after, before, beforeEach, describe, it } from 'node:test'
import { buildEmailFrameBundle, harnessPage, hostileMail } from './emailFrameBundle.mjs'
import { openBrowser, useBrowsers } from './harness.mjs'

const ORIGIN = 'http://harness.test'
const PIXEL = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64')

useBrowsers()
let bundle
let browser
let dialogs
let popups
let requests

before(async () => {
  bundle = await buildEmailFrameBundle()
})
after(() => bundle.remove())

beforeEach(async () => {
  browser = await openBrowser()
  const { context, page } = browser
  dialogs = []
  popups = []
  requests = []
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message())
    void dialog.dismiss()
  })
  context.on('page', (popup) => popups.push(popup))
  // Every address the tests meet is answered here; nothing leaves the machine.
  await context.route('**/*', async (route) => {
    const request = route.request()
    requests.push({ url: request.url(), headers: await request.allHeaders() })
    const url = new URL(request.url())
    if (url.origin === ORIGIN && url.pathname === '/') {
      return route.fulfill({ contentType: 'text/html', body: harnessPage() })
    }
    if (url.origin === ORIGIN && url.pathname === '/harness.js') {
      return route.fulfill({ contentType: 'text/javascript', body: bundle.script })
    }
    if (/\.(gif|png)$/.test(url.pathname)) return route.fulfill({ contentType: 'image/gif', body: PIXEL })
    return route.fulfill({ contentType: 'text/html', body: '<p>outside page</p>' })
  })
  await page.goto(`${ORIGIN}/`)
  await page.waitForFunction(() => window.emailFrameHarness !== undefined)
})

/** Shows HTML in the message frame, raw or sanitised first, and waits until it is written. */
async function show(page, html, { sanitise = true } = {}) {
  await page.evaluate(
    async ({ html, sanitise }) => {
      const harness = window.emailFrameHarness
      harness.show(sanitise ? harness.sanitizeEmailHtml(html) : html)
      await new Promise((settle) => setTimeout(settle, 0))
      // Writing keeps the frame's document object; a navigation would replace it with one
      // that lacks this mark.
      document.querySelector('iframe').contentDocument.writtenByPage = true
    },
    { html, sanitise },
  )
}

function messageFrame(page) {
  return page.frames().find((frame) => frame !== page.mainFrame())
}

/** Clicks every link, button and field of the shown message, as a curious reader would. */
async function clickEverything(page) {
  const frame = messageFrame(page)
  const count = await frame.locator('a, button, input, img, svg, b').count()
  for (let index = 0; index < count; index += 1) {
    await frame.locator('a, button, input, img, svg, b').nth(index).click({ force: true, timeout: 1000 }).catch(() => undefined)
  }
}

async function pageState(page) {
  return page.evaluate(() => ({
    pwned: window.pwned ?? null,
    stayed: document.querySelector('iframe').contentDocument?.writtenByPage === true,
    sandbox: document.querySelector('iframe').getAttribute('sandbox'),
  }))
}

describe('hostile mail in the message frame', () => {
  for (const sanitise of [true, false]) {
    it(`runs nothing a message carries when it is shown ${sanitise ? 'sanitised' : 'raw, behind the frame alone'}`, async () => {
      const { page } = browser
      for (const { name, html } of hostileMail) {
        await show(page, html, { sanitise })
        await page.waitForTimeout(100)
        await clickEverything(page)
        await page.waitForTimeout(100)
        assert.deepEqual(await pageState(page), { pwned: null, stayed: true, sandbox: 'allow-same-origin allow-popups allow-popups-to-escape-sandbox' }, name)
        assert.deepEqual(dialogs, [], name)
        // A link may open outside, to the web address it names or, for a relative one, on the
        // server; never somewhere a message's own <base> names, nor a script or data address.
        for (const popup of popups.splice(0)) {
          assert.ok([`${ORIGIN}/`, 'https://example.test/'].some((start) => popup.url().startsWith(start)), `${name}: opened ${popup.url()}`)
          await popup.close()
        }
      }
      if (sanitise) {
        const shown = await messageFrame(page).evaluate(() => document.body.innerHTML)
        assert.ok(!/<script|onerror|onclick/i.test(shown))
      }
    })
  }

  it('runs no script and follows no refresh even without sanitising', async () => {
    const { page } = browser
    await show(
      page,
      '<meta http-equiv="refresh" content="0;url=https://evil.test/"><script>parent.pwned = "script"</script>' +
        '<img src="missing.gif" onerror="parent.pwned = \'handler\'"><iframe srcdoc="<script>parent.parent.pwned = \'inner\'</script>"></iframe>',
      { sanitise: false },
    )
    await page.waitForTimeout(1500)
    assert.deepEqual(await pageState(page), { pwned: null, stayed: true, sandbox: 'allow-same-origin allow-popups allow-popups-to-escape-sandbox' })
    assert.ok(!requests.some((request) => request.url.startsWith('https://evil.test')))
  })
})

describe('the message frame in the page', () => {
  it('shows the message again after the frame was moved in the page, which empties it', async () => {
    const { page } = browser
    await show(page, '<p>Moved message</p>')
    await page.evaluate(() => {
      const frame = document.querySelector('iframe')
      const holder = document.createElement('div')
      frame.parentElement.before(holder)
      holder.append(frame)
    })
    await page.waitForFunction(() => document.querySelector('iframe').contentDocument?.body?.textContent === 'Moved message')
    assert.equal(await messageFrame(page).evaluate(() => document.querySelector('meta[name=referrer]')?.content), 'no-referrer')
  })
})

describe('links and pictures in the message frame', () => {
  for (const [name, href, opened] of [
    ['a web link', 'https://example.test/offer?id=7', 'https://example.test/offer?id=7'],
    ['a relative link, against the server', 'help/faq.html', `${ORIGIN}/help/faq.html`],
  ]) {
    it(`opens ${name} in a new window without a referrer and leaves the frame in place`, async () => {
      const { page, context } = browser
      await show(page, `<p><a href="${href}">Open</a></p>`)
      const [popup] = await Promise.all([context.waitForEvent('page'), messageFrame(page).locator('a').click()])
      await popup.waitForLoadState()
      assert.equal(popup.url(), opened)
      assert.equal(await popup.evaluate(() => window.opener), null)
      const load = requests.find((request) => request.url === opened)
      assert.equal(load.headers.referer, undefined)
      assert.equal((await pageState(page)).stayed, true)
    })
  }

  it('does nothing for fragment links, which the sanitiser drops and the frame ignores', async () => {
    const { page } = browser
    for (const sanitise of [true, false]) {
      await show(page, '<p><a id="hash" href="#">Top</a> <a id="part" href="#part-2">Part 2</a></p>', { sanitise })
      await messageFrame(page).locator('a').first().click()
      await messageFrame(page).locator('a').last().click()
      await page.waitForTimeout(300)
      assert.deepEqual(popups, [])
      assert.equal((await pageState(page)).stayed, true)
    }
  })

  it('loads remote pictures without telling where the page lives, and inline parts not at all', async () => {
    const { page } = browser
    await show(page, '<img src="https://images.example.test/logo.png"><img src="cid:image001.png@01D9">')
    await messageFrame(page).locator('img').first().evaluate((img) => img.decode())
    const pictures = requests.filter((request) => request.url.endsWith('.png') || request.url.includes('image001'))
    assert.deepEqual(pictures.map((request) => [request.url, request.headers.referer]), [['https://images.example.test/logo.png', undefined]])
  })
})
