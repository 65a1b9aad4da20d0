// The message display policy in WebKitGTK, the engine of the desktop program's window: hostile
// mail runs nothing there either, and a real click on a shown link becomes the new-window
// request that the desktop program opens outside (WebKit calls no page listener inside a frame
// that may not run scripts, so that request is the link's only way out).
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { fileURLToPath } from 'node:url'
import { promisify } from 'node:util'
import { buildEmailFrameBundle, harnessPage, hostileMail } from './emailFrameBundle.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const run = promisify(execFile)
let workDir
let pagePath

before(async () => {
  workDir = mkdtempSync(join(tmpdir(), 'tervalo-email-webkit-'))
  const bundle = await buildEmailFrameBundle()
  pagePath = join(workDir, 'index.html')
  writeFileSync(pagePath, harnessPage(bundle.script))
  bundle.remove()
})
after(() => rmSync(workDir, { recursive: true, force: true }))

/** Runs the plan's steps in a WebKitGTK view in a virtual X server; answers the driver's report. */
async function runInWebKit(plan, baseUri = 'http://harness.test/') {
  const planPath = join(workDir, 'plan.json')
  writeFileSync(planPath, JSON.stringify(plan))
  const { stdout } = await run(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1200x800x24', '/usr/bin/python3', join(here, 'webkit_page.py'), pagePath, baseUri, planPath],
    {
      // Beyond the driver's own limits (it reports at 240 s and ends at 270 s at the latest).
      timeout: 300_000,
      env: {
        ...process.env,
        WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
        LIBGL_ALWAYS_SOFTWARE: '1',
        WEBKIT_DISABLE_COMPOSITING_MODE: '1',
        GDK_BACKEND: 'x11',
      },
    },
  )
  const report = JSON.parse(stdout.trim().split('\n').at(-1))
  assert.equal(report.error, null)
  return report
}

// Page-side helpers the plan's scripts share.
const HELPERS = `
  const harness = window.emailFrameHarness
  const pause = (ms) => new Promise((settle) => setTimeout(settle, ms))
  const frame = () => document.querySelector('iframe')
  async function show(html, sanitise) {
    harness.show(sanitise ? harness.sanitizeEmailHtml(html) : html)
    await pause(50)
    frame().contentDocument.writtenByPage = true
  }
  const state = () => ({ pwned: window.pwned ?? null, stayed: frame().contentDocument?.writtenByPage === true })
  function centreOf(selector) {
    const outer = frame().getBoundingClientRect()
    const inner = frame().contentDocument.querySelector(selector).getBoundingClientRect()
    return { x: outer.left + inner.left + inner.width / 2, y: outer.top + inner.top + inner.height / 2 }
  }
`

describe('the message frame in WebKitGTK', () => {
  it('runs nothing a hostile message carries, sanitised or raw, and opens a clicked link as a new window only', async () => {
    const report = await runInWebKit([
      {
        script: `${HELPERS}
          const states = []
          for (const sanitise of [true, false]) {
            for (const row of ${JSON.stringify(hostileMail)}) {
              await show(row.html, sanitise)
              await pause(50)
              states.push({ name: row.name, sanitise, ...state() })
            }
          }
          return states.filter((entry) => entry.pwned !== null || !entry.stayed)`,
      },
      { script: `${HELPERS} await show('<p style="margin: 40px"><a href="https://example.test/offer?id=7">Open the offer</a></p>', true); return centreOf('a')` },
      { click: true },
      { wait: 500 },
      { script: `${HELPERS} await show('<p style="margin: 40px"><a href="#top">Back to top</a></p>', true); return centreOf('a')` },
      { click: true },
      { wait: 500 },
      { script: `${HELPERS} return state()` },
    ])
    assert.deepEqual(report.answers[0], [])
    assert.deepEqual(report.dialogs, [])
    assert.deepEqual(report.newWindows, [{ uri: 'https://example.test/offer?id=7', userGesture: true }])
    assert.deepEqual(report.answers.at(-1), { pwned: null, stayed: true })
  })

  it("fits a conversation card's frame to its message, growing for a long one and shrinking for a short one", async () => {
    const report = await runInWebKit(
      [
        {
          script: `${HELPERS}
            const sizes = () => ({ frame: frame().clientHeight, body: frame().contentDocument.body.scrollHeight })
            const fitted = []
            for (const count of [60, 1]) {
              const lines = Array.from({ length: count }, (_, n) => 'Line ' + (n + 1))
              harness.show(harness.plainTextToHtml(lines.join('\\n')))
              const shown = () => frame().contentDocument.body?.textContent === lines.join('')
              for (let tries = 0; tries < 100 && !(shown() && Math.abs(sizes().frame - sizes().body) <= 1); tries++) await pause(50)
              fitted.push(sizes())
            }
            return fitted`,
        },
      ],
      'http://harness.test/?fit',
    )
    const [long, short] = report.answers[0]
    assert.ok(Math.abs(long.frame - long.body) <= 1 && long.frame > 900, JSON.stringify(long))
    assert.ok(Math.abs(short.frame - short.body) <= 1 && short.frame < 100, JSON.stringify(short))
  })
})
