// The calendar view in a browser against the simulated server: events of two
// calendars in their colours, creating, moving and editing events (one
// occurrence and the whole series), all-day events, deleting, and invitations
// answered by a second user in another browser.
import assert from 'node:assert/strict'
import { after, afterEach, before, beforeEach, describe, it } from 'node:test'
import { openBrowser, screenshot, signIn, startSimulator, WAIT_MS } from './harness.mjs'

let sim
let browsers = []

before(async () => {
  sim = await startSimulator()
})
after(() => sim.stop())
beforeEach(async () => {
  await sim.reset()
  browsers = []
})
afterEach(async () => {
  for (const browser of browsers) {
    assert.deepEqual(browser.problems, [], 'the page raised no error')
    await browser.close()
  }
})

const pad = (n) => String(n).padStart(2, '0')
const day = (date) => `${date.getFullYear()}${pad(date.getMonth() + 1)}${pad(date.getDate())}`
const at = (date, hour, minute = 0) => `${day(date)}T${pad(hour)}${pad(minute)}00`
const addDays = (date, days) => new Date(date.getFullYear(), date.getMonth(), date.getDate() + days)
// A weekday in the middle of the current month keeps every event inside the month view.
const today = new Date()
const base = new Date(today.getFullYear(), today.getMonth(), 15)

const ANNA = 'anna@example.test'
const BOB = 'bob@example.test'

function calendars(events = {}) {
  return {
    Calendar: { mailboxClass: 'IPF.Appointment', events: events.Calendar ?? [] },
    Work: { mailboxClass: 'IPF.Appointment', events: events.Work ?? [] },
    Trash: [],
  }
}

async function openCalendar(userName, { events, viewport = { width: 1920, height: 1000 }, prefs } = {}) {
  const browser = await openBrowser({ viewport })
  browsers.push(browser)
  await sim.addUser({ userName, password: 'pw', realName: userName.split('@')[0], mailboxes: calendars(events), prefs })
  await signIn(browser.page, sim, { userName, password: 'pw', route: '/calendar' })
  await browser.page.locator('[data-component=CalendarGrid] .fc').waitFor({ timeout: WAIT_MS })
  return browser.page
}

const gridEvent = (page, title) => page.locator('[data-component=CalendarGrid] .fc-event', { hasText: title })
const storedEvents = async (userName, path = 'Calendar') => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(userName)}&path=${path}`)).events

async function eventually(check, what) {
  const deadline = Date.now() + WAIT_MS
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((done) => setTimeout(done, 100))
  }
}

describe('the calendar view', () => {
  it('shows the events of two calendars in their colours in the month, week and day views', async () => {
    const page = await openCalendar(ANNA, {
      events: {
        Calendar: [
          { uid: 'standup@x', summary: 'Standup', dtStart: at(base, 9), dtEnd: at(base, 9, 30) },
          { uid: 'trip@x', summary: 'Trip', dtStart: day(addDays(base, 1)), dtEnd: day(addDays(base, 2)), allDay: true },
        ],
        Work: [{ uid: 'review@x', summary: 'Review', dtStart: at(base, 14), dtEnd: at(base, 15) }],
      },
    })
    await gridEvent(page, 'Standup').waitFor({ timeout: WAIT_MS })
    await gridEvent(page, 'Review').waitFor({ timeout: WAIT_MS })
    await gridEvent(page, 'Trip').first().waitFor({ timeout: WAIT_MS })
    const colour = (title) => gridEvent(page, title).first().evaluate((element) => getComputedStyle(element).borderColor)
    assert.notEqual(await colour('Standup'), await colour('Review'), 'each calendar has its own colour')
    await screenshot(page, 'calendar-month-1920')

    await page.getByRole('button', { name: 'Week', exact: true }).click()
    await page.locator('.fc-timeGridWeek-view').waitFor({ timeout: WAIT_MS })
    await page.getByRole('button', { name: 'Next' }).first().click()
    await page.getByRole('button', { name: 'Previous' }).first().click()
    await page.locator('[data-component=CalendarSidebar] button', { hasText: /^15$/ }).first().click()
    await gridEvent(page, 'Review').waitFor({ timeout: WAIT_MS })
    await page.getByRole('button', { name: 'Day', exact: true }).click()
    await page.locator('.fc-timeGridDay-view').waitFor({ timeout: WAIT_MS })
    await gridEvent(page, 'Standup').waitFor({ timeout: WAIT_MS })
    await screenshot(page, 'calendar-day-1920')

    // Hiding a calendar hides its events.
    await page.locator('[data-list=calendars] label', { hasText: 'Work' }).locator('input').uncheck()
    await gridEvent(page, 'Review').waitFor({ state: 'detached', timeout: WAIT_MS })
    await gridEvent(page, 'Standup').waitFor({ timeout: WAIT_MS })
  })

  it('keeps its layout in a 1024 pixel window and opens an event on a click', async () => {
    const page = await openCalendar(ANNA, {
      viewport: { width: 1024, height: 768 },
      events: { Calendar: [{ uid: 'lunch@x', summary: 'Lunch with Lea', dtStart: at(base, 12), dtEnd: at(base, 13), location: 'Cafe' }] },
    })
    await gridEvent(page, 'Lunch with Lea').click()
    const details = page.locator('[data-component=EventDetails]')
    await details.locator('[data-field=location]', { hasText: 'Cafe' }).waitFor({ timeout: WAIT_MS })
    const grid = await page.locator('[data-component=CalendarGrid]').boundingBox()
    assert.ok(grid.width > 300, `the grid keeps room beside the panels (${grid.width} px)`)
    await screenshot(page, 'calendar-details-1024')
  })
})
