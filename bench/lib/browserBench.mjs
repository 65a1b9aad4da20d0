// What the browser benchmarks share: the built web application (WebContent/dist, with the
// engine, or the folder named by the first argument) served by the simulated groupware
// server, one 1920x1080 headless Chromium page signed in as anna, roomy waits, and the
// arithmetic and machine line of their figures.
import os from 'node:os'
import { resolve } from 'node:path'

const root = resolve(import.meta.dirname, '../..')
// The harness reads the folder it serves when it loads, so it is set before the import.
if (process.argv[2]) process.env.TERVALO_DIST_DIR = resolve(process.argv[2])
const { openBrowser, signIn, startSimulator } = await import(resolve(root, 'tests/e2e/browser/harness.mjs'))

/** How long a benchmark waits for the page before it fails: a loaded machine is slow, not broken. */
export const WAIT = 300_000

/** The value below which the share `q` of the values lie. */
export const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))]
export const median = (values) => quantile(values, 0.5)

/** A function that writes what the benchmark `name` is doing to stderr, keeping stdout for its figures. */
export const progressOf = (name) => (text) => process.stderr.write(`${name}: ${text}\n`)

/** The line that says how busy the machine was, for reading the figures after it. */
export const machineLine = (rounds) => `machine: ${os.cpus().length} cores, load ${os.loadavg()[0].toFixed(1)}; ${rounds} rounds`

/** Checks until `check` answers something true; fails naming `what` after WAIT. */
export async function until(check, what) {
  const deadline = Date.now() + WAIT
  for (;;) {
    if (await check()) return
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((done) => setTimeout(done, 200))
  }
}

/**
 * Starts the simulator with the user anna (password "pw") and the `account` fields of her
 * account, signs her in at `route` in a fresh browser, answers what `measure(page, sim)`
 * answers, and closes the browser and the simulator whatever happened.
 */
export async function withSignedInPage({ account, route = '/' }, measure) {
  const sim = await startSimulator()
  let browser
  try {
    await sim.addUser({ userName: 'anna', password: 'pw', ...account })
    browser = await openBrowser({ viewport: { width: 1920, height: 1080 } })
    await signIn(browser.page, sim, { userName: 'anna', password: 'pw', route })
    return await measure(browser.page, sim)
  } finally {
    await browser?.close()
    await sim.stop()
  }
}
