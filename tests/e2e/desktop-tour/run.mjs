#!/usr/bin/env node
// Desktop tour: in the real window, signed in to the simulated groupware server with a little of
// everything stored (mail, contacts, an appointment, a task, a note, a file), a person opens
// every view of the application from the sidebar at 1024 and 1920 px wide. Each view must be
// drawn (its layout says so in the log and the window stops changing) without the page logging
// an error. The screenshots under test-results/desktop-tour/ are there to be looked at: what
// WebKitGTK draws differently from the browser shows there.
// Needs an X server and the session bus of a Secret Service (run.sh provides them).
// Usage: node run.mjs BUILD_DIR WORK_DIR
import path from 'node:path';
import { programProfile, runSuite, signIn, SIM_USER, startProgram, startSimulator } from '../lib/desktopWindow.mjs';

const pad = (n) => String(n).padStart(2, '0');
const today = new Date();
const day = `${today.getFullYear()}${pad(today.getMonth() + 1)}${pad(today.getDate())}`;

const MAILBOXES = {
  INBOX: [
    { from: 'Zoe Lind <zoe@example.test>', to: [SIM_USER], subject: 'Quarterly numbers', date: '20260301T090000' },
    { from: 'Max Roth <max@example.test>', to: [SIM_USER], subject: 'Lunch on Friday?', date: '20260302T120000' },
  ],
  Contacts: { mailboxClass: 'IPF.Contact', messages: [{ subject: 'Alma Ames', to: 'alma@example.test' }] },
  Calendar: { mailboxClass: 'IPF.Appointment', events: [{ uid: 'review@x', summary: 'Design review', dtStart: `${day}T100000`, dtEnd: `${day}T110000` }] },
  Tasks: { mailboxClass: 'IPF.Task', tasks: [{ uid: 'report@x', summary: 'Write report', priority: 1, due: `${day}T120000` }] },
  Notes: { mailboxClass: 'IPF.StickyNote', messages: [{ from: SIM_USER, subject: 'Groceries', date: '20260310T090000',
    mime: '<MIME type="text" subtype="plain" charset="utf-8">milk\neggs</MIME>' }] },
  Trash: [],
};

// The sidebar's entries, by their distance from the window's top; "Settings" sits at its foot.
// Below 1200 px the sidebar shows only the icons: a click on the icon's column reaches both.
const VIEWS = [
  { name: 'mail', y: 126 },
  { name: 'chat', y: 166 },
  { name: 'calendar', y: 206 },
  { name: 'contacts', y: 246 },
  { name: 'files', y: 286 },
  { name: 'notes', y: 326 },
  { name: 'tasks', y: 366 },
  { name: 'settings', fromBottom: 70 },
];
const WIDTHS = [1024, 1920];

const pageErrors = (log) => log.split('\n').filter((line) => line.includes('] [ERROR] '));

await runSuite('desktop-tour', async (suite) => {
  const { record } = suite;
  const sim = await startSimulator({ mailboxes: MAILBOXES });
  await sim.control('POST', '/__sim/files', { user: SIM_USER, path: 'budget.txt', base64: Buffer.from('42\n').toString('base64') });
  const program = startProgram(suite, programProfile(suite));
  try {
    const window = await program.waitForWindow();
    if (!(await signIn(window, program, sim))) throw new Error(`no session; ${program.describe()}`);
    await program.untilReady('Signed-in layout', 1);
    // The mail view is open after signing in; each later view mounts the layout anew.
    let current = 'mail';
    for (const width of WIDTHS) {
      for (const view of VIEWS) {
        const errorsBefore = pageErrors(program.log()).length;
        await window.resize(width, width <= 1024 ? 768 : 1080);
        if (view.name !== current) {
          const layouts = program.readyCount('Signed-in layout');
          window.clickAt(32, view.y ?? window.height - view.fromBottom);
          await program.untilReady('Signed-in layout', layouts + 1);
          current = view.name;
        }
        await window.untilStill();
        window.screenshot(view.name, path.join(suite.resultsDir, 'desktop-tour', `${view.name}-${width}.png`));
        const errors = pageErrors(program.log()).slice(errorsBefore);
        record(`${view.name}-${width}-is-drawn-without-page-errors`, errors.length === 0, errors.join('\n'));
      }
    }
  } finally {
    await program.stop();
    await sim.stop();
  }
});
