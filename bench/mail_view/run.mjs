// The mail view's message list with a large cached mailbox: the built web application
// (WebContent/dist, with the engine) served by the simulated groupware server, in headless
// Chromium. The account has a mailbox of 10,000 messages and one of 100, both held whole in
// the offline cache with their sync points (written into the cache database as the offline
// synchronisation leaves it, which in the page itself takes minutes for 10,000). Then,
// round after round, each mailbox is chosen in the mailbox tree and measured:
//   - the time from the click to the first frame that shows the mailbox's rows,
//   - the number of row elements in the page once it settled;
// and the 10,000-message list is scrolled from top to bottom a screen at a time, taking
// the longest frame (and the median and percentiles, which tell the list's own cost from a
// busy machine's pauses). Targets: 10,000 within 1.5x the time of 100; the same number of
// row elements for both (±10); longest scroll frame under 50 ms.
//
// usage: node bench/mail_view/run.mjs [DIST_DIR]   (ROUNDS=n to change the rounds, default 7;
// TRACE=1 also prints where the scroll's frames spend the renderer's processor time)
import os from 'node:os'
import { machineLine, median, progressOf, quantile, until, WAIT, withSignedInPage } from '../lib/browserBench.mjs'
import { frameSummary, summaryLines, traced } from '../lib/frameTrace.mjs'

const BIG = 10000
const SMALL = 100
const ROUNDS = Number(process.env.ROUNDS ?? 7)
const TIME_TARGET = 1.5
const ROW_SLACK = 10
const FRAME_TARGET_MS = 50

function messages(count, name) {
  const start = Date.UTC(2020, 0, 1)
  return Array.from({ length: count }, (_, index) => {
    const date = new Date(start + index * 3_600_000).toISOString().replace(/[-:]/g, '').slice(0, 15)
    return {
      from: `Sender ${index % 997} <sender${index % 997}@example.org>`,
      to: ['anna@example.org'],
      subject: `${name} message ${index} about the quarterly report`,
      date,
      size: 1000 + (index % 50_000),
      flags: index % 3 ? ['Seen'] : [],
    }
  })
}

const progress = progressOf('mail_view')

/** The summaries of a mailbox as a folder listing gives them to the cache. */
function summaries(count, mailbox) {
  return messages(count, mailbox).map((message, index) => {
    const read = message.flags.includes('Seen')
    const d = message.date
    const date = new Date(Date.UTC(+d.slice(0, 4), +d.slice(4, 6) - 1, +d.slice(6, 8), +d.slice(9, 11), +d.slice(11, 13), +d.slice(13, 15)))
    return { uid: String(index + 1), folder: mailbox, from: message.from, to: message.to.join(', '), subject: message.subject, date, size: message.size, flags: message.flags, hasAttachment: false, read, flagged: false }
  })
}

/** In the page: the user the cache keeps records for, once it wrote the first one (INBOX's sync point). */
async function cacheUser() {
  const db = await new Promise((done, fail) => {
    const request = indexedDB.open('tervalo-cache')
    request.onsuccess = () => done(request.result)
    request.onerror = () => fail(request.error)
  })
  try {
    if (!db.objectStoreNames.contains('folderMeta')) return null
    const records = await new Promise((done) => {
      const request = db.transaction('folderMeta').objectStore('folderMeta').getAll()
      request.onsuccess = () => done(request.result)
    })
    return records[0]?.username ?? null
  } finally {
    db.close()
  }
}

/** In the page: stores the summaries and the sync point in the cache database, as the cache keeps them (Base64 of JSON). */
async function seedCache({ mailbox, summaries, syncID }) {
  const encode = (value) => btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value))))
  const db = await new Promise((done, fail) => {
    const request = indexedDB.open('tervalo-cache')
    request.onsuccess = () => done(request.result)
    request.onerror = () => fail(request.error)
  })
  const meta = await new Promise((done) => {
    const request = db.transaction('folderMeta').objectStore('folderMeta').getAll()
    request.onsuccess = () => done(request.result)
  })
  const username = meta[0].username
  const cachedAt = Date.now()
  const transaction = db.transaction(['emails', 'folderMeta'], 'readwrite')
  const emails = transaction.objectStore('emails')
  for (const summary of summaries) emails.put({ username, folder: mailbox, uid: summary.uid, encryptedData: encode(summary), cachedAt })
  const point = { uidValidity: 1, syncID, clientID: 'bench-client', messageCount: summaries.length, lastSync: cachedAt }
  transaction.objectStore('folderMeta').put({ username, folder: mailbox, encryptedData: encode(point), cachedAt })
  await new Promise((done, fail) => {
    transaction.oncomplete = done
    transaction.onerror = () => fail(transaction.error)
  })
  db.close()
}

/** Clicks the mailbox in the tree and answers the milliseconds until a frame shows its rows. */
function chooseAndTime(page, mailbox) {
  return page.evaluate(async (path) => {
    const target = [...document.querySelectorAll('[data-pane=mailboxes] [data-mailbox]')].find((element) => element.dataset.mailbox === path)
    if (!target) throw new Error(`no tree row for ${path}`)
    const shown = () => document.querySelector(`[data-message-row][data-folder="${CSS.escape(path)}"]`) !== null
    const start = performance.now()
    target.click()
    await new Promise((done) => {
      if (shown()) return done()
      const observer = new MutationObserver(() => {
        if (!shown()) return
        observer.disconnect()
        done()
      })
      observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['data-folder'] })
    })
    // The frame that paints the new rows: the next animation frame, and its paint after it.
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)))
    return performance.now() - start
  }, mailbox)
}

const QUIET_MS = 1500

/**
 * Waits until the list has settled (its load ended: the footer offers the next page again,
 * and no request for 1.5 s), then counts the rows drawn. A mailbox chosen while a load runs
 * is not loaded, so each choice waits for this.
 */
async function settledRows(page, sim) {
  let last = -1
  let since = Date.now()
  await until(async () => {
    const count = (await sim.log()).length
    if (count !== last || !(await page.getByRole('button', { name: 'Load more' }).isVisible())) {
      last = count
      since = Date.now()
    }
    return Date.now() - since >= QUIET_MS
  }, 'the list to settle')
  return page.locator('[data-message-row]').count()
}

/** Scrolls the list from top to bottom a screen per frame; answers every frame's length and the last row's subject. */
function scrollThrough(page) {
  return page.evaluate(async () => {
    const scroller = document.querySelector('[data-list-scroller]')
    scroller.scrollTop = 0
    await new Promise((done) => requestAnimationFrame(done))
    let previous = performance.now()
    const frames = []
    while (scroller.scrollTop + scroller.clientHeight < scroller.scrollHeight - 1) {
      scroller.scrollTop += scroller.clientHeight
      const now = await new Promise((done) => requestAnimationFrame(done))
      frames.push(now - previous)
      previous = now
    }
    const lastRow = [...document.querySelectorAll('[data-message-row]')].at(-1)?.querySelector('[data-field=subject]')?.textContent
    return { frames, lastRow }
  })
}

const account = {
  prefs: { CacheSettings: JSON.stringify({ enabled: true }) },
  mailboxes: { Big: messages(BIG, 'Big'), Small: messages(SMALL, 'Small'), Trash: [] },
}
await withSignedInPage({ account }, async (page, sim) => {
  await page.locator('[data-pane=mailboxes] [data-mailbox="Big"]').waitFor({ timeout: WAIT })

  // The cache as the offline synchronisation leaves it: every summary of both mailboxes, and
  // each mailbox's sync point at the server's current one, so that opening it shows the cache
  // and the server reports no change.
  await until(() => page.evaluate(cacheUser), 'the cache to be opened for the user')
  for (const [mailbox, count] of [
    ['Big', BIG],
    ['Small', SMALL],
  ]) {
    await page.evaluate(seedCache, { mailbox, summaries: summaries(count, mailbox), syncID: String(count) })
    progress(`cached ${count} summaries of ${mailbox}`)
  }

  const times = { Big: [], Small: [] }
  const rows = { Big: [], Small: [] }
  for (let round = 0; round < ROUNDS; round += 1) {
    // Strictly one after the other: each choice switches mailboxes, and a busy moment of the
    // machine weighs on both alike.
    for (const mailbox of ['Small', 'Big']) {
      times[mailbox].push(await chooseAndTime(page, mailbox))
      rows[mailbox].push(await settledRows(page, sim))
      progress(`round ${round + 1}: ${mailbox} ${times[mailbox].at(-1).toFixed(0)} ms, ${rows[mailbox].at(-1)} rows`)
    }
  }
  await chooseAndTime(page, 'Big')
  await settledRows(page, sim)
  // The list shows the start of a large cached mailbox first and the whole of it once read.
  const minRowHeight = 32
  await until(() => page.evaluate((height) => document.querySelector('[data-list-scroller]').scrollHeight >= height, BIG * minRowHeight), 'the whole list')
  const loadBefore = os.loadavg()[0]
  const trace = process.env.TRACE ? await traced(page, () => scrollThrough(page)) : null
  const scroll = trace ? trace.result : await scrollThrough(page)
  const longest = Math.max(...scroll.frames)

  const big = median(times.Big)
  const small = median(times.Small)
  const bigRows = Math.max(...rows.Big)
  const smallRows = Math.max(...rows.Small)
  const ratio = big / small
  const verdict = (ok) => (ok ? 'met' : 'NOT met')
  console.log(machineLine(ROUNDS))
  console.log(`first rows painted: ${BIG} messages ${big.toFixed(1)} ms (${times.Big.map((t) => t.toFixed(0)).join(' ')}), ${SMALL} messages ${small.toFixed(1)} ms (${times.Small.map((t) => t.toFixed(0)).join(' ')})`)
  console.log(`ratio ${BIG}/${SMALL}: ${ratio.toFixed(2)} (target <= ${TIME_TARGET}: ${verdict(ratio <= TIME_TARGET)})`)
  console.log(`row elements: ${BIG} messages ${bigRows}, ${SMALL} messages ${smallRows}, difference ${bigRows - smallRows} (target within ±${ROW_SLACK}: ${verdict(Math.abs(bigRows - smallRows) <= ROW_SLACK)})`)
  console.log(
    `scroll through ${BIG}: ${scroll.frames.length} frames, longest ${longest.toFixed(1)} ms (target < ${FRAME_TARGET_MS} ms: ${verdict(longest < FRAME_TARGET_MS)}; ratio ${(longest / FRAME_TARGET_MS).toFixed(2)}), median ${median(scroll.frames).toFixed(1)} ms, 90th percentile ${quantile(scroll.frames, 0.9).toFixed(1)} ms, 99th percentile ${quantile(scroll.frames, 0.99).toFixed(1)} ms; load ${loadBefore.toFixed(1)} before the scroll`,
  )
  console.log(`last row "${scroll.lastRow}"`)
  if (trace) for (const line of summaryLines(frameSummary(trace.events), scroll.frames.length)) console.log(line)
})
