// The calendar's week view with a crowded week and a quiet one: the built web application
// (WebContent/dist, with the engine) served by the simulated groupware server, in headless
// Chromium. One calendar holds 20 events in one week and 2,000 in a week three weeks later
// (the searches of the two weeks do not overlap). Round after round, each week is chosen in
// the side column's month picker and the time from the click to the first frame that shows
// all of the week's events is measured. Target: the crowded week within 3x the time of the
// quiet one, so that the cost grows with what is shown rather than with the calendar.
//
// usage: node bench/calendar_view/run.mjs [DIST_DIR]   (ROUNDS=n to change the rounds, default 5)
import { machineLine, median, progressOf, until, WAIT, withSignedInPage } from '../lib/browserBench.mjs'

const CROWDED = 2000
const QUIET = 20
const ROUNDS = Number(process.env.ROUNDS ?? 5)
const TARGET = 3

const progress = progressOf('calendar_view')
const pad = (n) => String(n).padStart(2, '0')
const at = (date, hour, minute) => `${date.getFullYear()}${pad(date.getMonth() + 1)}${pad(date.getDate())}T${pad(hour)}${pad(minute)}00`

// The month picker starts its rows on the Sunday on or before the 1st (every month has at
// least four rows), while the grid's weeks run from Monday to Sunday. So each measured week
// is the grid week of the Monday in a picker row: the second and fourth rows' Mondays.
const today = new Date()
const first = new Date(today.getFullYear(), today.getMonth(), 1)
const pickerStart = new Date(first.getFullYear(), first.getMonth(), 1 - first.getDay())
const MONDAY_COLUMN = 1
const gridWeekStart = (row) => new Date(pickerStart.getFullYear(), pickerStart.getMonth(), pickerStart.getDate() + 7 * row + MONDAY_COLUMN)
const WEEKS = { quiet: { row: 1, count: QUIET }, crowded: { row: 3, count: CROWDED } }

/** Events spread over the grid week's days and working hours, half an hour each. */
function events(name, row, count) {
  const start = gridWeekStart(row)
  return Array.from({ length: count }, (_, index) => {
    const day = new Date(start.getFullYear(), start.getMonth(), start.getDate() + (index % 7))
    const hour = 7 + (Math.floor(index / 7) % 12)
    const minute = (index * 5) % 30
    return { uid: `${name}-${index}@bench`, summary: `${name} ${index}`, dtStart: at(day, hour, minute), dtEnd: at(day, hour, minute + 30) }
  })
}

/**
 * Clicks the week's Monday in the month picker and answers the milliseconds until a frame
 * shows all its events. A week that never fills fails with what the grid showed instead of
 * waiting for ever.
 */
function chooseAndTime(page, { name, row, count }) {
  return page.evaluate(
    async ({ name, row, count, column, wait }) => {
      const button = document.querySelectorAll('[data-component=CalendarSidebar] table tbody tr')[row]?.querySelectorAll('button')[column]
      if (!button) throw new Error('no month picker row ' + row)
      const eventsShown = () => document.querySelectorAll('[data-component=CalendarGrid] .fc-event').length
      const shown = () => eventsShown() >= count && document.body.textContent.includes(`${name} ${count - 1}`)
      const start = performance.now()
      button.click()
      await new Promise((done, fail) => {
        if (shown()) return done()
        const observer = new MutationObserver(() => {
          if (!shown()) return
          observer.disconnect()
          clearTimeout(timer)
          done()
        })
        const timer = setTimeout(() => {
          observer.disconnect()
          fail(new Error(`the ${name} week showed ${eventsShown()} of ${count} events after ${wait} ms`))
        }, wait)
        observer.observe(document.body, { childList: true, subtree: true })
      })
      // The frame that paints the events: the next animation frame, and its paint after it.
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)))
      return performance.now() - start
    },
    { name, row, count, column: MONDAY_COLUMN, wait: WAIT },
  )
}

const account = {
  mailboxes: {
    Calendar: { mailboxClass: 'IPF.Appointment', events: [...events('quiet', WEEKS.quiet.row, QUIET), ...events('crowded', WEEKS.crowded.row, CROWDED)] },
    Trash: [],
  },
}
await withSignedInPage({ account, route: '/calendar' }, async (page) => {
  await page.locator('[data-component=CalendarGrid] .fc').waitFor({ timeout: WAIT })
  await page.getByRole('button', { name: 'Week', exact: true }).click()
  await until(() => page.locator('.fc-timeGridWeek-view').isVisible(), 'the week view')

  const times = { quiet: [], crowded: [] }
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const name of ['quiet', 'crowded']) {
      times[name].push(await chooseAndTime(page, { name, ...WEEKS[name] }))
      progress(`round ${round + 1}: ${WEEKS[name].count} events ${times[name].at(-1).toFixed(0)} ms`)
    }
  }
  const crowded = median(times.crowded)
  const quiet = median(times.quiet)
  const ratio = crowded / quiet
  console.log(machineLine(ROUNDS))
  console.log(
    `week painted: ${CROWDED} events ${crowded.toFixed(1)} ms (${times.crowded.map((t) => t.toFixed(0)).join(' ')}), ` +
      `${QUIET} events ${quiet.toFixed(1)} ms (${times.quiet.map((t) => t.toFixed(0)).join(' ')})`,
  )
  console.log(`ratio ${CROWDED}/${QUIET}: ${ratio.toFixed(2)} (target <= ${TARGET}: ${ratio <= TARGET ? 'met' : 'NOT met'})`)
})
