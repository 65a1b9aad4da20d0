#!/usr/bin/env node
// The calendar in the real window: signed in to the simulated groupware server, a person opens
// the calendar, which searches the server's calendar and shows its events; then creates an event
// with "New Event", a title and Enter, and the calendar stores it and shows it. The page cannot
// be read from outside: the simulator's log and state, the program's log and screenshots (at
// 1024 and 1920 pixels wide) show what happened.
// Needs an X server and the session bus of a Secret Service (run.sh provides them).
// Usage: node run.mjs BUILD_DIR WORK_DIR
import { keys, runSuite, signedInWindow, SIM_USER, typeText, until } from '../lib/desktopWindow.mjs';

const pad = (n) => String(n).padStart(2, '0');
const today = new Date();
const at = (hour) => `${today.getFullYear()}${pad(today.getMonth() + 1)}${pad(today.getDate())}T${pad(hour)}0000`;
const SEEDED = [
  { uid: 'standup@x', summary: 'Team standup', dtStart: at(9), dtEnd: at(10) },
  { uid: 'review@x', summary: 'Budget review', dtStart: at(14), dtEnd: at(15) },
];
const CREATED = 'Desktop planning';

// Places in the 1400 x 900 window: "Calendar" in the sidebar, "New Event" at the right of the
// calendar's toolbar, and the editor's title field near the top of the dialog.
const CALENDAR_LINK = { x: 67, y: 206 };
const NEW_EVENT = { x: 1320, y: 22 };
const TITLE_FIELD = { x: 700, y: 188 };

const requests = async (sim, name) =>
  (await sim.control('GET', '/__sim/log')).filter((entry) => entry.method === 'POST' && entry.body.includes(`<${name} `)).length;
const storedEvents = async (sim) => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(SIM_USER)}&path=Calendar`)).events ?? [];

async function calendarWithEvents(suite) {
  const { record } = suite;
  const user = { mailboxes: { Calendar: { mailboxClass: 'IPF.Appointment', events: SEEDED }, Trash: [] } };
  await signedInWindow(suite, { user }, async ({ window, program, sim }) => {
    window.clickAt(CALENDAR_LINK.x, CALENDAR_LINK.y);
    const searched = await until(async () => (await requests(sim, 'findEvents')) > 0);
    if (!record('the-calendar-searches-the-server-for-events', Boolean(searched), searched ? '' : program.log().slice(-600))) {
      window.screenshot('calendar-not-opened');
      return;
    }
    await window.screenshotAt('calendar-1024', 1024);
    await window.screenshotAt('calendar-1920', 1920);
    await window.resize(1400, 900);
    await window.untilStill();
    record('the-calendar-view-shows-content', window.showsContent({ x: 300, y: 100, width: 1000, height: 700 }));

    const searchesBefore = await requests(sim, 'findEvents');
    window.clickAt(NEW_EVENT.x, NEW_EVENT.y);
    await window.untilStill();
    window.clickAt(TITLE_FIELD.x, TITLE_FIELD.y);
    typeText(CREATED);
    window.screenshot('editor-filled');
    keys('Return');
    const stored = await until(async () => (await storedEvents(sim)).some((event) => event.summary === CREATED));
    if (!record('the-editor-stores-the-new-event', Boolean(stored), JSON.stringify((await storedEvents(sim)).map((event) => event.summary)))) {
      window.screenshot('event-not-stored');
      return;
    }
    // After storing it the calendar searches again and draws the new event in the grid.
    const reloaded = await until(async () => (await requests(sim, 'findEvents')) > searchesBefore);
    record('the-calendar-reloads-its-events-after-the-new-one', Boolean(reloaded));
    await window.screenshotAt('calendar-with-new-event-1920', 1920);
  });
}

await runSuite('desktop-calendar', calendarWithEvents);
