// The calendar view in a browser against the simulated server: events of two
// calendars in their colours, creating, moving and editing events (one
// occurrence and the whole series), all-day events, deleting, and invitations
// answered by a second user in another browser.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, hashRoute, openBrowser, renewPageSession, screenshot, signIn, submitLogin, useSimulator, WAIT_MS } from './harness.mjs'

const sim = useSimulator()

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
  await sim.addUser({ userName, password: 'pw', realName: userName.split('@')[0], mailboxes: calendars(events), prefs })
  await signIn(browser.page, sim, { userName, password: 'pw', route: '/calendar' })
  await browser.page.locator('[data-component=CalendarGrid] .fc').waitFor({ timeout: WAIT_MS })
  return browser.page
}

const gridEvent = (page, title) => page.locator('[data-component=CalendarGrid] .fc-event', { hasText: title })
const storedEvents = async (userName, path = 'Calendar') => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(userName)}&path=${path}`)).events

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

  for (const width of [1024, 1280, 1920]) {
    it(`shows an opened event beside a month grid that stays whole in a ${width} pixel window`, async () => {
      const page = await openCalendar(ANNA, {
        viewport: { width, height: 768 },
        events: {
          Calendar: [
            { uid: 'lunch@x', summary: 'Lunch with Lea', dtStart: at(base, 12), dtEnd: at(base, 13), location: 'Cafe' },
            { uid: 'long@x', summary: 'Quarterly planning review with the whole product team', dtStart: at(base, 15), dtEnd: at(base, 16) },
          ],
        },
      })
      // A title longer than its day cell is cut with an ellipsis.
      const longTitle = gridEvent(page, 'Quarterly planning').locator('.fc-event-title')
      await longTitle.waitFor({ timeout: WAIT_MS })
      const cut = await longTitle.evaluate((title) => ({ overflow: getComputedStyle(title).textOverflow, cut: title.scrollWidth > title.clientWidth }))
      assert.deepEqual(cut, { overflow: 'ellipsis', cut: true })
      await gridEvent(page, 'Lunch with Lea').click()
      const details = page.locator('[data-component=EventDetails]')
      await details.locator('[data-field=location]', { hasText: 'Cafe' }).waitFor({ timeout: WAIT_MS })
      const grid = await page.locator('[data-component=CalendarGrid]').boundingBox()
      const panel = await details.boundingBox()
      assert.ok(grid.x + grid.width <= panel.x + 1, `the panel covers no part of the grid (grid ends at ${grid.x + grid.width}, panel starts at ${panel.x})`)
      // Every day column, Sunday included, is wide enough to read an event's time.
      const sunday = await page.locator('.fc-col-header-cell.fc-day-sun').boundingBox()
      assert.ok(sunday.x + sunday.width <= panel.x + 1 && sunday.width >= 50, `Sunday's column is whole and readable (${sunday.width} px)`)
      await screenshot(page, `calendar-details-${width}`)
      await details.getByRole('button', { name: 'Close' }).click()
      await page.locator('[data-component=CalendarSidebar]').waitFor({ timeout: WAIT_MS })
    })
  }

  it('creates an event in the editor, and an edited title keeps what the listing does not show', async () => {
    const weekday = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'][base.getDay()]
    const rule = `FREQ=WEEKLY;COUNT=8;BYDAY=${weekday};WKST=SU`
    const page = await openCalendar(ANNA, {
      events: {
        Calendar: [
          {
            uid: 'board@x',
            summary: 'Board',
            dtStart: at(base, 16),
            dtEnd: at(base, 17),
            rrule: rule,
            organizer: ANNA,
            accessClass: 'CONFIDENTIAL',
            attendees: [{ email: BOB, partstat: 'ACCEPTED' }],
            alarms: [{ action: 'DISPLAY', trigger: '-PT15M' }],
          },
        ],
      },
    })
    await page.getByRole('button', { name: 'New Event' }).click()
    const editor = page.locator('[data-component=EventModal]')
    await editor.getByLabel('Title').fill('Planning')
    await page.getByRole('button', { name: 'Save' }).click()
    await gridEvent(page, 'Planning').waitFor({ timeout: WAIT_MS })
    assert.ok((await storedEvents(ANNA)).some((event) => event.summary === 'Planning'))

    await gridEvent(page, 'Board').first().click()
    await page.locator('[data-component=EventDetails]').getByRole('button', { name: 'Edit' }).click()
    await page.getByRole('button', { name: 'All events' }).click()
    await editor.getByLabel('Title').fill('Board meeting')
    await screenshot(page, 'calendar-editor-1920')
    await page.getByRole('button', { name: 'Save' }).click()
    await gridEvent(page, 'Board meeting').first().waitFor({ timeout: WAIT_MS })
    const stored = (await storedEvents(ANNA)).find((event) => event.uid === 'board@x')
    assert.equal(stored.summary, 'Board meeting')
    assert.equal(stored.rrule, rule, 'the whole rule is kept')
    assert.equal(stored.organizer, ANNA)
    assert.deepEqual(stored.attendees, [{ email: BOB, partstat: 'ACCEPTED' }])
    assert.match(stored.xml, /<class[^>]*>CONFIDENTIAL<\/class>/)
    assert.match(stored.xml, /<valarm[^>]*><action>DISPLAY<\/action><trigger>-PT15M<\/trigger>/)
  })

  it('changes one occurrence of a weekly series, removes another, and makes an all-day event', async () => {
    const weekday = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'][base.getDay()]
    const first = addDays(base, -14)
    const page = await openCalendar(ANNA, {
      events: { Calendar: [{ uid: 'yoga@x', summary: 'Yoga', dtStart: at(first, 7), dtEnd: at(first, 8), rrule: `FREQ=WEEKLY;BYDAY=${weekday}` }] },
    })
    await eventually(async () => (await gridEvent(page, 'Yoga').count()) >= 3, 'the occurrences')
    await gridEvent(page, 'Yoga').nth(1).click()
    await page.locator('[data-component=EventDetails]').getByRole('button', { name: 'Edit' }).click()
    await page.getByRole('button', { name: 'This event' }).click()
    const editor = page.locator('[data-component=EventModal]')
    await editor.getByLabel('Title').fill('Yoga outside')
    await page.getByRole('button', { name: 'Save' }).click()
    await gridEvent(page, 'Yoga outside').waitFor({ timeout: WAIT_MS })
    let stored = (await storedEvents(ANNA)).find((event) => event.uid === 'yoga@x')
    assert.equal(stored.exceptions.length, 1)
    assert.equal(stored.summary, 'Yoga', 'the series keeps its title')

    const before = await gridEvent(page, 'Yoga').count()
    await gridEvent(page, 'Yoga').first().click()
    await page.locator('[data-component=EventDetails]').getByRole('button', { name: 'Delete' }).click()
    await page.getByRole('button', { name: 'This event' }).click()
    await eventually(async () => (await gridEvent(page, 'Yoga').count()) === before - 1, 'one occurrence fewer')
    stored = (await storedEvents(ANNA)).find((event) => event.uid === 'yoga@x')
    assert.equal(stored.exdates.length, 1)

    await page.getByRole('button', { name: 'New Event' }).click()
    const modal = page.locator('[data-component=EventModal]')
    await modal.getByLabel('Title').fill('Holiday')
    // Repeating settings are named for assistive technology in the user's language; no repeat for this one.
    await modal.locator('#event-repeat').selectOption('WEEKLY')
    assert.equal(await modal.getByRole('combobox', { name: 'Ends', exact: true }).inputValue(), 'never')
    await modal.locator('#event-repeat').selectOption('NONE')
    await modal.getByLabel('All Day').check()
    await modal.getByLabel('Start', { exact: true }).fill(`${base.getFullYear()}-${pad(base.getMonth() + 1)}-20`)
    await modal.getByLabel('End', { exact: true }).fill(`${base.getFullYear()}-${pad(base.getMonth() + 1)}-21`)
    await page.getByRole('button', { name: 'Save' }).click()
    await gridEvent(page, 'Holiday').first().waitFor({ timeout: WAIT_MS })
    const holiday = (await storedEvents(ANNA)).find((event) => event.summary === 'Holiday')
    assert.equal(holiday.dtStart, `${base.getFullYear()}${pad(base.getMonth() + 1)}20`)
    assert.equal(holiday.dtEnd, `${base.getFullYear()}${pad(base.getMonth() + 1)}21`)
  })
})

const invitationMail = ({ from, method, summary, uid, attendee, partstat = 'NEEDS-ACTION', organizer = ANNA }) => ({
  from,
  subject: summary,
  mime:
    '<MIME type="multipart" subtype="mixed"><MIME type="text" subtype="plain" partID="1">invitation</MIME>' +
    `<MIME type="text" subtype="calendar" partID="2"><iCalendar><vCalendar method="${method}"><vevent>` +
    `<organizer>MAILTO:${organizer}</organizer><summary>${summary}</summary><dtstart>${at(base, 11)}</dtstart><dtend>${at(base, 12)}</dtend>` +
    `<attendee PARTSTAT="${partstat}" CN="${attendee}">MAILTO:${attendee}</attendee><uid>${uid}</uid>` +
    '</vevent></vCalendar></iCalendar></MIME></MIME>',
})

describe('invitations', () => {
  it('reach the attendee, who accepts, and the organizer files the reply', async () => {
    const anna = await openCalendar(ANNA)
    const bob = await openCalendar(BOB)
    await anna.getByRole('button', { name: 'New Event' }).click()
    const editor = anna.locator('[data-component=EventModal]')
    await editor.getByLabel('Title').fill('Design review')
    await editor.getByLabel('Attendees', { exact: true }).fill(BOB)
    await editor.getByLabel('Attendees', { exact: true }).press('Enter')
    await anna.getByRole('button', { name: 'Save' }).click()
    await gridEvent(anna, 'Design review').waitFor({ timeout: WAIT_MS })

    const invitation = bob.locator('[data-component=CalendarNotificationPopup]')
    await invitation.getByText('Design review').waitFor({ timeout: WAIT_MS })
    assert.match(await invitation.textContent(), /Event Invitation/)
    await screenshot(bob, 'calendar-invitation-1920')
    await invitation.getByRole('button', { name: 'Accept' }).click()
    await invitation.waitFor({ state: 'detached', timeout: WAIT_MS })
    await gridEvent(bob, 'Design review').waitFor({ timeout: WAIT_MS })
    assert.equal((await sim.control('GET', `/__sim/mailbox?user=${BOB}&path=INBOX`)).messages.length, 0, 'the invitation message is removed')

    const reply = anna.locator('[data-component=CalendarNotificationPopup]')
    await reply.getByText('Attendee Status Update').waitFor({ timeout: WAIT_MS })
    await reply.getByRole('button', { name: 'OK' }).click()
    await eventually(async () => (await storedEvents(ANNA)).find((event) => event.summary === 'Design review')?.attendees[0]?.partstat === 'ACCEPTED', 'the filed reply')
    await gridEvent(anna, 'Design review').click()
    await anna.locator('[data-component=EventDetails] [data-attendee] [data-field=partstat]', { hasText: 'ACCEPTED' }).waitFor({ timeout: WAIT_MS })
  })

  it('shows a reply sent by someone else than the attendee as forged and leaves the event as it was', async () => {
    const page = await openCalendar(ANNA, {
      events: { Calendar: [{ uid: 'plan@x', summary: 'Plan', dtStart: at(base, 11), dtEnd: at(base, 12), organizer: ANNA, attendees: [{ email: BOB }] }] },
    })
    await sim.control('POST', '/__sim/messages', { user: ANNA, mailbox: 'INBOX', messages: [invitationMail({ from: 'mallory@example.test', method: 'REPLY', summary: 'Plan', uid: 'plan@x', attendee: BOB, partstat: 'DECLINED' })] })
    await sim.control('POST', '/__sim/events', { user: ANNA, xml: '<mailboxModified mailbox="INBOX"/>' })
    const popup = page.locator('[data-component=CalendarNotificationPopup]')
    await popup.locator('[data-notice=forged-reply]').waitFor({ timeout: WAIT_MS })
    await popup.getByRole('button', { name: 'OK' }).click()
    await popup.waitFor({ state: 'detached', timeout: WAIT_MS })
    const stored = (await storedEvents(ANNA)).find((event) => event.uid === 'plan@x')
    assert.equal(stored.attendees[0].partstat, 'NEEDS-ACTION')
  })

  it('are answered from the message viewer', async () => {
    const browser = await openBrowser({ viewport: { width: 1920, height: 1000 } })
    const page = browser.page
    await sim.addUser({ userName: BOB, password: 'pw', mailboxes: { ...calendars(), INBOX: [invitationMail({ from: ANNA, method: 'REQUEST', summary: 'Offsite', uid: 'offsite@x', attendee: BOB })] } })
    await signIn(page, sim, { userName: BOB, password: 'pw' })
    const popup = page.locator('[data-component=CalendarNotificationPopup]')
    await popup.getByText('Offsite').waitFor({ timeout: WAIT_MS })
    await popup.getByRole('button', { name: 'Close' }).click()
    await page.locator('[data-message-row]', { hasText: 'Offsite' }).click()
    const bar = page.locator('[data-offer=invitation]')
    await bar.getByText(`Event Invitation from ${ANNA}`).waitFor({ timeout: WAIT_MS })
    await screenshot(page, 'calendar-viewer-offer-1920')
    await bar.getByRole('button', { name: 'Accept' }).click()
    await page.locator('[data-message-row]', { hasText: 'Offsite' }).waitFor({ state: 'detached', timeout: WAIT_MS })
    assert.ok((await storedEvents(BOB)).some((event) => event.uid === 'offsite@x' && event.attendees[0].partstat === 'ACCEPTED'))
    assert.equal((await sim.control('GET', `/__sim/mailbox?user=${BOB}&path=INBOX`)).messages.length, 0)
  })
})

describe('invitation times written in a named zone', () => {
  // 10:00 in Berlin on 15 December 2026 is 09:00 UTC: 01:00 in Los Angeles, 18:00 in Tokyo.
  const instant = Date.UTC(2026, 11, 15, 9)
  const zonedInvitation = {
    from: ANNA,
    subject: 'Berlin sync',
    mime:
      '<MIME type="text" subtype="calendar" partID="1"><iCalendar><vCalendar method="REQUEST"><vevent>' +
      `<organizer>MAILTO:${ANNA}</organizer><summary>Berlin sync</summary>` +
      '<dtstart TZID="Europe/Berlin">20261215T100000</dtstart><dtend TZID="Europe/Berlin">20261215T110000</dtend>' +
      `<attendee PARTSTAT="NEEDS-ACTION" CN="${BOB}">MAILTO:${BOB}</attendee><uid>berlin@x</uid>` +
      '</vevent></vCalendar></iCalendar></MIME>',
  }

  for (const timezoneId of ['America/Los_Angeles', 'Asia/Tokyo']) {
    it(`are shown at the local time of the same instant in ${timezoneId}, in the pop-up and the message`, async () => {
      const browser = await openBrowser({ viewport: { width: 1280, height: 800 }, timezoneId })
      const page = browser.page
      await sim.addUser({ userName: BOB, password: 'pw', mailboxes: { ...calendars(), INBOX: [zonedInvitation] } })
      await signIn(page, sim, { userName: BOB, password: 'pw' })
      // The texts the page writes for that instant in the formats of the pop-up and of the message.
      const expected = await page.evaluate((ms) => {
        const date = new Date(ms)
        return {
          popup: date.toLocaleString('en', { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit', hour12: false }),
          message: date.toLocaleString(undefined, { month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' }),
          hour: date.getHours(),
        }
      }, instant)
      assert.equal(expected.hour, timezoneId === 'Asia/Tokyo' ? 18 : 1, 'the page runs in the chosen zone')

      const popup = page.locator('[data-component=CalendarNotificationPopup]')
      await popup.getByText('Berlin sync').waitFor({ timeout: WAIT_MS })
      assert.ok((await popup.innerText()).includes(expected.popup), `the pop-up shows ${expected.popup}`)
      await popup.getByRole('button', { name: 'Close' }).click()
      await page.locator('[data-message-row]', { hasText: 'Berlin sync' }).click()
      await page.locator('[data-offer=invitation]').waitFor({ timeout: WAIT_MS })
      await page.frameLocator('[data-component=EmailViewer] iframe').getByText(expected.message).waitFor({ timeout: WAIT_MS })
    })
  }
})

const dayCell = (page, date) => page.locator(`.fc-daygrid-day[data-date="${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}"]`)
const pickDay = (page, date) => page.locator('[data-component=CalendarSidebar] button', { hasText: new RegExp(`^${date.getDate()}$`) }).first().click()

/** Presses the mouse on `from`, moves it in steps to `to` and lets go, as a user drags. */
async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y)
  await page.mouse.down()
  await page.mouse.move(from.x + 5, from.y + 5, { steps: 3 })
  await page.mouse.move(to.x, to.y, { steps: 10 })
  await page.mouse.up()
}
const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 })

describe('calendars and their events', () => {
  it('moves an event to another day by dragging it and lengthens it by its lower edge', async () => {
    const page = await openCalendar(ANNA, { events: { Calendar: [{ uid: 'standup@x', summary: 'Standup', dtStart: at(base, 9), dtEnd: at(base, 9, 30) }] } })
    const target = addDays(base, 2)
    const from = centre(await gridEvent(page, 'Standup').boundingBox())
    const to = centre(await dayCell(page, target).boundingBox())
    await drag(page, from, to)
    await eventually(async () => (await storedEvents(ANNA)).find((event) => event.uid === 'standup@x')?.dtStart === at(target, 9), 'the moved event on the server')
    assert.equal((await storedEvents(ANNA)).find((event) => event.uid === 'standup@x').dtEnd, at(target, 9, 30), 'a move keeps the length')

    await page.getByRole('button', { name: 'Day', exact: true }).click()
    await pickDay(page, target)
    const event = page.locator('.fc-timegrid-event', { hasText: 'Standup' })
    await event.waitFor({ timeout: WAIT_MS })
    await event.hover()
    const edge = centre(await event.locator('.fc-event-resizer-end').boundingBox())
    // Two slots of half an hour further down.
    const slot = await page.locator('.fc-timegrid-slot-lane').first().boundingBox()
    await drag(page, edge, { x: edge.x, y: edge.y + 2 * slot.height })
    await eventually(async () => (await storedEvents(ANNA)).find((event) => event.uid === 'standup@x')?.dtEnd === at(target, 10, 30), 'the longer event on the server')
    await screenshot(page, 'calendar-resized-1920')
  })

  it("changes a calendar's colour, renames it and removes it with its events", async () => {
    const page = await openCalendar(ANNA, { events: { Work: [{ uid: 'review@x', summary: 'Review', dtStart: at(base, 14), dtEnd: at(base, 15) }] } })
    page.on('dialog', (dialog) => dialog.accept())
    const entry = (name) => page.locator('[data-list=calendars] label', { hasText: name })
    const menu = page.locator('[data-menu=calendar]')
    await gridEvent(page, 'Review').waitFor({ timeout: WAIT_MS })

    await entry('Calendar').click({ button: 'right' })
    assert.equal(await menu.getByRole('menuitem', { name: 'Rename Calendar' }).count(), 0, 'the default calendar keeps its name')
    assert.equal(await menu.getByRole('menuitem', { name: 'Delete Calendar' }).count(), 0)
    await page.locator('[data-field=view-title]').click()
    await menu.waitFor({ state: 'detached', timeout: WAIT_MS })

    await entry('Work').click({ button: 'right' })
    await menu.getByRole('menuitem', { name: 'Change Color' }).click()
    const choice = page.getByRole('dialog').getByRole('button', { name: /^#/ }).nth(4)
    const chosen = await choice.evaluate((element) => getComputedStyle(element).backgroundColor)
    await choice.click()
    await eventually(async () => (await gridEvent(page, 'Review').evaluate((element) => getComputedStyle(element).borderColor)) === chosen, 'the new colour')

    await entry('Work').click({ button: 'right' })
    await menu.getByRole('menuitem', { name: 'Rename Calendar' }).click()
    await page.getByLabel('Calendar Name').fill('Projects')
    await page.getByRole('dialog').getByRole('button', { name: 'Save' }).click()
    await entry('Projects').waitFor({ timeout: WAIT_MS })
    await gridEvent(page, 'Review').waitFor({ timeout: WAIT_MS })
    assert.equal((await storedEvents(ANNA, 'Projects')).length, 1, 'the events moved with the calendar')

    await entry('Projects').click({ button: 'right' })
    await menu.getByRole('menuitem', { name: 'Delete Calendar' }).click()
    await entry('Projects').waitFor({ state: 'detached', timeout: WAIT_MS })
    await gridEvent(page, 'Review').waitFor({ state: 'detached', timeout: WAIT_MS })
    assert.deepEqual(await sim.control('GET', `/__sim/mailbox?user=${ANNA}&path=Projects`), {})
  })

  it("shows another user's shared calendar, and the server's words when an answer is refused", async () => {
    await sim.addUser({
      userName: BOB,
      password: 'pw',
      mailboxes: { Calendar: { mailboxClass: 'IPF.Appointment', acl: { [ANNA]: 'lrs' }, events: [{ uid: 'bobtrip@x', summary: 'Bob away', dtStart: day(base), dtEnd: day(base), allDay: true }] } },
    })
    const page = await openCalendar(ANNA, {
      events: { Calendar: [{ uid: 'sync@x', summary: 'Sync', dtStart: at(base, 10), dtEnd: at(base, 11), organizer: BOB, attendees: [{ email: ANNA }] }] },
    })
    // Anna subscribes to Bob's calendar through the dialog.
    await page.getByRole('button', { name: 'Subscribe to shared calendars' }).click()
    const dialog = page.getByRole('dialog')
    await dialog.getByRole('textbox').fill(BOB)
    await dialog.getByRole('button', { name: 'Search' }).click()
    await dialog.getByRole('button', { name: 'Subscribe' }).click()
    await dialog.getByText('Subscribed', { exact: true }).waitFor({ timeout: WAIT_MS })
    await dialog.getByRole('button', { name: 'Close' }).click()
    await page.getByRole('button', { name: 'Shared Folders' }).click()
    await page.getByRole('button', { name: 'bob' }).click()
    const shared = page.locator('[data-component=CalendarSidebar] label', { hasText: 'Calendar' }).nth(1)
    if (!(await shared.locator('input').isChecked())) await shared.locator('input').check()
    await screenshot(page, 'calendar-shared-checked-1920')
    await gridEvent(page, 'Bob away').first().waitFor({ timeout: WAIT_MS })
    await screenshot(page, 'calendar-shared-1920')

    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'calendarPublish', errorText: 'Mailbox Calendar is locked by another client' }] })
    await gridEvent(page, 'Sync').click()
    const details = page.locator('[data-component=EventDetails]')
    await details.getByRole('button', { name: 'Accept' }).click()
    await details.getByRole('alert').getByText('Mailbox Calendar is locked by another client').waitFor({ timeout: WAIT_MS })
    assert.equal((await storedEvents(ANNA)).find((event) => event.uid === 'sync@x').attendees[0].partstat, 'NEEDS-ACTION')
  })

  it('adds a meeting link from the meeting service, and keeps the editor open with its reason when the service refuses', async () => {
    const service = 'https://meet.example.test/api/zoom/create-meeting'
    const answer = (body) => sim.control('POST', '/__sim/config', { urls: { [service]: { body: JSON.stringify(body) } } })
    const page = await openCalendar(ANNA, {
      prefs: { ZelqZoomEnabled: 'YES', ZelqZoomAPIUrl: 'https://meet.example.test', ZelqZoomAccountId: 'a', ZelqZoomClientId: 'c', ZelqZoomClientSecret: 's' },
    })
    const editor = page.locator('[data-component=EventModal]')

    await answer({ success: false, error: 'Invalid client credentials' })
    await page.getByRole('button', { name: 'New Event' }).click()
    await editor.getByLabel('Title').fill('Call with Lea')
    await editor.getByLabel('Zoom meeting').check()
    await page.getByRole('button', { name: 'Save' }).click()
    await editor.getByText('Failed to create Zoom meeting: Invalid client credentials').waitFor({ timeout: WAIT_MS })
    assert.ok(!(await storedEvents(ANNA)).some((event) => event.summary === 'Call with Lea'), 'nothing saved')

    await answer({ success: true, meeting: { id: 8123, join_url: 'https://zoom.us/j/8123', password: 'xyz', settings: { global_dial_in_numbers: [] } } })
    await page.getByRole('button', { name: 'Save' }).click()
    await gridEvent(page, 'Call with Lea').waitFor({ timeout: WAIT_MS })
    const stored = (await storedEvents(ANNA)).find((event) => event.summary === 'Call with Lea')
    assert.match(stored.xml, /<location[^>]*>https:\/\/zoom.us\/j\/8123<\/location>/)
    assert.match(stored.xml, /Zoom Meeting Details:\nMeeting ID: 8123\nPassword: xyz\nJoin URL: https:\/\/zoom.us\/j\/8123/)
  })

  it("keeps an event's files in a folder named after its title and links it from the description", async () => {
    const page = await openCalendar(ANNA)
    await page.getByRole('button', { name: 'New Event' }).click()
    const editor = page.locator('[data-component=EventModal]')
    await editor.getByLabel('Title').fill('Kickoff: Q1/Plan?')
    await editor.locator('[data-section=event-files] input[type=file]').setInputFiles({ name: 'agenda.txt', mimeType: 'text/plain', buffer: Buffer.from('1. Hello') })
    await editor.locator('[data-section=event-files] li', { hasText: 'agenda.txt' }).waitFor({ timeout: WAIT_MS })
    const storage = await sim.control('GET', `/__sim/storage?user=${ANNA}`)
    assert.equal(storage.files['Event Attachments/Kickoff_ Q1_Plan_/agenda.txt'], '1. Hello')
    await page.getByRole('button', { name: 'Save' }).click()
    await gridEvent(page, 'Kickoff').waitFor({ timeout: WAIT_MS })
    const stored = (await storedEvents(ANNA)).find((event) => event.summary === 'Kickoff: Q1/Plan?')
    assert.match(stored.xml, /\[eventfiles:~anna@example\.test\/Event Attachments\/Kickoff_ Q1_Plan_\|rw\]/)
    assert.match(stored.xml, /📎 Event files: https:\/\/127\.0\.0\.1\/filebrowser\.tvlq\?subDir=~anna%40example\.test%2FEvent%20Attachments%2FKickoff_%20Q1_Plan_\n/)
  })
})

describe("an event's files in its panel", () => {
  it('links the files stored with the event, lists its folder and lets an attendee upload only where the organizer allows it', async () => {
    const folder = (name) => `Event Attachments/${name}`
    await sim.addUser({ userName: ANNA, password: 'pw', mailboxes: calendars() })
    await sim.control('POST', '/__sim/storage', {
      user: ANNA,
      dirs: [folder('Plan'), folder('Review')],
      acl: { [folder('Plan')]: [[BOB, 'lrw']], [folder('Review')]: [[BOB, 'lr']] },
    })
    const invited = (uid, summary, hour, marker, extra = {}) => ({
      uid,
      summary,
      dtStart: at(base, hour),
      dtEnd: at(base, hour + 1),
      organizer: ANNA,
      attendees: [{ email: BOB, partstat: 'ACCEPTED' }],
      description: `Bring notes\n[eventfiles:~${ANNA}/${marker}]`,
      ...extra,
    })
    const page = await openCalendar(BOB, {
      viewport: { width: 1024, height: 768 },
      events: {
        Calendar: [
          invited('plan@x', 'Planning', 9, `${folder('Plan')}|rw`, { files: [{ name: 'agenda v2.pdf', type: 'application', subtype: 'pdf', content: '%PDF-agenda' }] }),
          invited('review@x', 'Review', 13, `${folder('Review')}|r`),
        ],
      },
    })
    const details = page.locator('[data-component=EventDetails]')

    await gridEvent(page, 'Planning').click()
    const link = details.locator('[data-section=attachments] a', { hasText: 'agenda v2.pdf' })
    await link.waitFor({ timeout: WAIT_MS })
    assert.match(await details.locator('[data-section=attachments]').innerText(), /agenda v2\.pdf\s+11 B/)
    const href = await link.getAttribute('href')
    assert.equal(await page.evaluate((url) => fetch(url).then((response) => response.text()), href), '%PDF-agenda', 'the link serves the stored part')
    assert.equal(await details.locator('[data-field=description]').innerText(), 'Bring notes', 'the marker line is not shown')

    const files = details.locator('[data-section=event-files]')
    await files.locator('input[type=file]').setInputFiles({ name: 'slides.txt', mimeType: 'text/plain', buffer: Buffer.from('slide 1') })
    await files.locator('[data-file="slides.txt"]').waitFor({ timeout: WAIT_MS })
    const storage = await sim.control('GET', `/__sim/storage?user=${encodeURIComponent(ANNA)}`)
    assert.equal(storage.files[`${folder('Plan')}/slides.txt`], 'slide 1', "the file went into the organizer's folder")
    await screenshot(page, 'calendar-event-files-1024')

    await gridEvent(page, 'Review').click()
    await details.getByText('File upload not allowed by organizer').waitFor({ timeout: WAIT_MS })
    assert.equal(await details.locator('[data-section=event-files] input[type=file]').count(), 0)
    assert.equal(await details.locator('[data-section=attachments]').count(), 0)
  })
})

describe("another user's calendar shared for reading", () => {
  it("keeps the editor open with the server's refusal and what was typed, and leaves the event where it was", async () => {
    // In Kolkata (no daylight saving) 10:00 is 04:30 UTC: the grid shows the local time of that instant.
    const zoned = { uid: 'standup@x', summary: 'Kolkata standup', dtStart: at(base, 10), dtEnd: at(base, 11), timeZone: 'Asia/Kolkata' }
    await sim.addUser({ userName: BOB, password: 'pw', mailboxes: { Calendar: { mailboxClass: 'IPF.Appointment', acl: { [ANNA]: 'lrs' }, events: [zoned] } } })
    const browser = await openBrowser({ viewport: { width: 1920, height: 1000 } })
    const page = browser.page
    await sim.addUser({ userName: ANNA, password: 'pw', mailboxes: calendars(), mailboxSubscriptions: [`~${BOB}/Calendar`] })
    await signIn(page, sim, { userName: ANNA, password: 'pw', route: '/calendar' })
    await page.getByRole('button', { name: 'Shared Folders' }).click()
    await page.getByRole('button', { name: 'bob' }).click()
    const shared = page.locator('[data-component=CalendarSidebar] label', { hasText: 'Calendar' }).nth(1)
    if (!(await shared.locator('input').isChecked())) await shared.locator('input').check()
    const expectedTime = await page.evaluate(
      ([y, m, d]) => new Date(Date.UTC(y, m, d, 4, 30)).toLocaleTimeString('en', { hour: '2-digit', minute: '2-digit', hour12: false }),
      [base.getFullYear(), base.getMonth(), base.getDate()],
    )
    await gridEvent(page, 'Kolkata standup').filter({ hasText: expectedTime }).waitFor({ timeout: WAIT_MS })

    await gridEvent(page, 'Kolkata standup').click()
    await page.locator('[data-component=EventDetails]').getByRole('button', { name: 'Edit' }).click()
    const editor = page.locator('[data-component=EventModal]')
    await editor.getByLabel('Title').fill('Moved standup')
    await editor.getByLabel('Description').fill('Notes the user typed')
    await page.getByRole('button', { name: 'Save' }).click()
    await editor.getByRole('alert').getByText(`Permission denied on ~${BOB}/Calendar`).waitFor({ timeout: WAIT_MS })
    assert.equal(await editor.getByLabel('Title').inputValue(), 'Moved standup', 'the typed title stays')
    assert.equal(await editor.getByLabel('Description').inputValue(), 'Notes the user typed')
    await screenshot(page, 'calendar-shared-refused-1920')

    const messages = []
    page.on('dialog', (dialog) => {
      messages.push(dialog.message())
      void dialog.accept()
    })
    await page.getByRole('button', { name: 'Cancel' }).click()
    await page.locator('[data-component=EventDetails]').getByRole('button', { name: 'Delete' }).click()
    await eventually(() => messages.some((message) => message.includes(`Permission denied on ~${BOB}/Calendar`)), "the server's refusal of the removal")
    await gridEvent(page, 'Kolkata standup').waitFor({ timeout: WAIT_MS })
    const stored = await storedEvents(BOB)
    assert.deepEqual(
      stored.map((event) => event.summary),
      ['Kolkata standup'],
    )
  })
})

describe('the calendar after a silent login', () => {
  /** Another client of the user (a phone, a second window): its own session, speaking the protocol. */
  async function otherClient(userName) {
    const query = new URLSearchParams({ errorAsXML: '1', userName, password: 'pw', version: '6.1' })
    const urlID = /urlID="([^"]+)"/.exec(await (await fetch(`${sim.url}/TARNELLogin/?${query}`)).text())[1]
    return async (xml) => {
      const answer = await (await fetch(`${sim.url}/Session/${urlID}/sync`, { method: 'POST', headers: { 'Content-Type': 'text/xml' }, body: `<TARNEL>${xml}</TARNEL>` })).text()
      assert.doesNotMatch(answer, /errorText/, answer)
      return urlID
    }
  }

  it('shows an event another client stores once the lost session was renewed under the same view', async () => {
    const { page } = await openBrowser({ viewport: { width: 1920, height: 1000 } })
    // A desktop host keeps the password for the session, so a lost session is renewed silently.
    await page.addInitScript(() => {
      window.TERVALO_DESKTOP = true
    })
    await sim.addUser({ userName: ANNA, password: 'pw', realName: 'anna', mailboxes: calendars({ Calendar: [{ uid: 'standup@x', summary: 'Standup', dtStart: at(base, 9), dtEnd: at(base, 9, 30) }] }) })
    await page.goto(`${sim.url}/#/calendar`)
    await page.locator('#login-server').fill(sim.url)
    await submitLogin(page, ANNA, 'pw')
    await gridEvent(page, 'Standup').waitFor({ timeout: WAIT_MS })

    const renewed = await renewPageSession(sim, 'the silent login')
    // The view reads its events again in the new session: what changed while none was heard.
    await eventually(
      async () => (await sim.log()).some((entry) => entry.path === `/Session/${renewed.urlID}/sync` && entry.body.includes('<findEvents')),
      'the events read in the new session',
    )
    await page.locator('[data-dialog=session-lost]').waitFor({ state: 'detached', timeout: WAIT_MS })

    const other = await otherClient(ANNA)
    await other('<calendarOpen id="1" mailbox="Calendar" calendar="Calendar-CM-7" encrypted="false"/>')
    await other(
      '<calendarPublish id="2" calendar="Calendar-CM-7"><iCalendar><vCalendar><vevent><uid>planning@x</uid><summary>Planning</summary>' +
        `<dtstart>${at(base, 13)}</dtstart><dtend>${at(base, 14)}</dtend></vevent></vCalendar></iCalendar><noMIME/></calendarPublish>`,
    )
    // The server tells the user's sessions that the calendar changed.
    await sim.control('POST', '/__sim/events', { user: ANNA, xml: '<mailboxModified mailbox="Calendar"/>' })
    await gridEvent(page, 'Planning').waitFor({ timeout: WAIT_MS })
    assert.equal(hashRoute(page), '/calendar', 'the view stayed where it was')
    await gridEvent(page, 'Standup').waitFor({ timeout: WAIT_MS })
    await screenshot(page, 'calendar-after-silent-login-1920')
  })
})
