// Shared pieces of the browser tests: the simulated server as a child process serving the built
// web application, and Debian's Chromium driven by playwright-core with a fresh profile per page.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { after, afterEach, before, beforeEach } from 'node:test'
import { fileURLToPath } from 'node:url'
import { chromium } from '../../../WebContent/node_modules/playwright-core/index.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const root = resolve(here, '../../..')
export const DIST_DIR = process.env.TERVALO_DIST_DIR || join(root, 'WebContent/dist')
export const RESULTS_DIR = process.env.TERVALO_RESULTS_DIR || join(root, 'build/test-results')

/**
 * How long a test waits for something the page or the simulated server will do: roomy, because
 * a machine busy with builds and other suites can take seconds for a step that usually takes
 * milliseconds.
 */
export const WAIT_MS = 15_000

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

/** Starts the simulated server on a free port; `control` reaches its test API. */
export async function startSimulator() {
  if (!existsSync(join(DIST_DIR, 'tervalo_engine_bg.wasm'))) {
    throw new Error(`${DIST_DIR} holds no engine: build the web application with the engine first`)
  }
  const child = spawn(process.execPath, [join(root, 'tests/groupware-sim/bin.mjs'), '--port', '0', '--dist', DIST_DIR], {
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const url = await new Promise((done, fail) => {
    let output = ''
    child.stdout.on('data', (chunk) => {
      output += chunk
      const match = /listening on (\S+)/.exec(output)
      if (match) done(match[1])
    })
    child.once('exit', (code) => fail(new Error(`simulator ended with ${code}`)))
  })
  async function control(method, route, body) {
    const response = await fetch(url + route, { method, body: body === undefined ? undefined : JSON.stringify(body) }).catch((error) => {
      // fetch names only "fetch failed"; the cause says what the network did.
      throw new Error(`${method} ${route}: ${error.message} (${error.cause?.code ?? error.cause?.message ?? 'no cause'})`)
    })
    const answer = await response.json()
    if (!response.ok) throw new Error(`${method} ${route}: ${answer.error}`)
    return answer
  }
  return {
    url,
    control,
    addUser: (spec) => control('POST', '/__sim/users', spec),
    sessions: () => control('GET', '/__sim/sessions'),
    log: () => control('GET', '/__sim/log'),
    totp: async (secret) => (await control('GET', `/__sim/totp?secret=${secret}`)).code,
    reset: () => control('POST', '/__sim/reset'),
    async stop() {
      if (child.exitCode !== null) return
      child.kill('SIGTERM')
      await new Promise((done) => child.once('exit', done))
    },
  }
}

/** The browsers opened and not yet closed, for `useBrowsers` to close after each test. */
const openBrowsers = new Set()

/** A browser with a profile of its own; close() removes the profile. */
export async function openBrowser({ colorScheme = 'light', viewport = { width: 1280, height: 800 }, timezoneId } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tervalo-e2e-'))
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    colorScheme,
    viewport,
    // The machine's zone as the page sees it (e.g. "Asia/Tokyo"); the host's own when not given.
    timezoneId,
  })
  const page = context.pages()[0] ?? (await context.newPage())
  const problems = []
  page.on('pageerror', (error) => problems.push(error.message))
  const browser = {
    context,
    page,
    problems,
    async close() {
      if (!openBrowsers.delete(browser)) return
      await context.close()
      rmSync(profile, { recursive: true, force: true })
    },
  }
  openBrowsers.add(browser)
  return browser
}

/**
 * For a test file: every browser a test opens is closed when the test ends, and the test fails
 * when one of their pages raised an error. A test may close a browser itself before that. A
 * failed test leaves a screenshot of each page it had open, named after the test.
 */
export function useBrowsers() {
  afterEach(async (test) => {
    const browsers = [...openBrowsers]
    if (!test.passed) {
      const name = 'failed-' + test.name.replace(/[^A-Za-z0-9]+/g, '-').slice(0, 80)
      await Promise.all(browsers.map((browser, index) => screenshot(browser.page, `${name}-${index + 1}`).catch(() => undefined)))
    }
    const problems = browsers.flatMap((browser) => browser.problems)
    await Promise.all(browsers.map((browser) => browser.close()))
    assert.deepEqual(problems, [], 'the page raised no error')
  })
}

/**
 * For a test file: one simulated server for all its tests, emptied before each test, with the
 * browsers of `useBrowsers`. The answer is filled in once the server runs, before the first test;
 * a file's own `beforeEach` runs after the emptying.
 */
export function useSimulator() {
  const sim = {}
  before(async () => Object.assign(sim, await startSimulator()))
  after(() => sim.stop?.())
  beforeEach(() => sim.reset())
  useBrowsers()
  return sim
}

/** Route path of the page's hash address, with its query. */
export function hashRoute(page) {
  const hash = new URL(page.url()).hash
  return decodeURIComponent(hash.replace(/^#/, ''))
}

export async function screenshot(page, name) {
  mkdirSync(RESULTS_DIR, { recursive: true })
  await page.screenshot({ path: join(RESULTS_DIR, `e2e-browser-${name}.png`) })
}

/** Fills and sends the login form of a browser. */
export async function submitLogin(page, userName, password) {
  await page.locator('#login-username').fill(userName)
  await page.locator('#login-password').fill(password)
  await page.locator('[data-panel=login] button[type=submit]').click()
}

/** Logs in from a fresh page and waits for the signed-in layout at `route`. */
export async function signIn(page, sim, { userName, password, route = '/' }) {
  await page.goto(`${sim.url}/#${route}`)
  await submitLogin(page, userName, password)
  await page.locator('[data-layout=MainLayout]').waitFor()
}

/** Checks until `check` answers something true and answers that; fails naming `what` after WAIT_MS. */
export async function eventually(check, what) {
  const deadline = Date.now() + WAIT_MS
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((done) => setTimeout(done, 100))
  }
}

/**
 * Ends the page's session as the server does when it loses one (later requests answered 404) and
 * answers the session the page then signs in to silently, once `ready` holds for it.
 */
export async function renewPageSession(sim, what, ready = () => true) {
  const pageSession = async () => (await sim.sessions()).find((session) => session.options.reportMailboxChanges === 'yes' && !session.ended)
  const first = await pageSession()
  await sim.control('POST', `/__sim/sessions/${first.urlID}/end`, { status: 404 })
  return eventually(async () => {
    const session = await pageSession()
    return session && session.urlID !== first.urlID && ready(session) ? session : null
  }, what)
}

/** Stops the page's running clock a moment ahead of its present time. */
export async function pauseClock(page) {
  for (;;) {
    try {
      return await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000))
    } catch (error) {
      // The moment passed on a slow machine before the clock got there: take a later one.
      if (!/to the past/.test(error.message)) throw error
    }
  }
}

/** Moves the page's paused clock on by 100 ms at a time until `condition` holds. */
export async function advanceClockUntil(page, condition) {
  const deadline = Date.now() + WAIT_MS
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error('condition not met in time')
    await page.clock.runFor(100)
  }
}
