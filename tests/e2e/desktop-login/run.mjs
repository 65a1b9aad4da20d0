#!/usr/bin/env node
// Desktop login test: the program's window, driven through the X server as a person would, logs
// in to the simulated groupware server with the password kept in mode "persistent", logs in again
// on its own when the server ends the session, signs out, and after a restart offers the
// remembered login. Needs an X server and the session bus of a Secret Service (run.sh provides
// both). Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  SIM_PASSWORD as PASSWORD, SIM_USER as USER, keys, programProfile, runSuite, startProgram, startSimulator, typeLogin, until, waitFor,
} from '../lib/desktopWindow.mjs';

function readSecret() {
  try {
    return execFileSync('secret-tool', ['lookup', 'service', 'tervalo-desktop', 'username', 'tervalo-password'],
      { encoding: 'utf8' });
  } catch {
    return '';
  }
}

// Every file the program and its web view wrote, searched for the password as UTF-8 and UTF-16.
function filesHoldingPassword(programHome) {
  const needles = [Buffer.from(PASSWORD, 'utf8'), Buffer.from(PASSWORD, 'utf16le')];
  const found = [];
  // The running web view removes files as it goes (SQLite's -shm and -wal files): a file or
  // folder gone between listing and reading held nothing.
  const readOrNothing = (read) => {
    try {
      return read();
    } catch (error) {
      if (error.code === 'ENOENT') return null;
      throw error;
    }
  };
  const walk = (dir) => {
    for (const entry of readOrNothing(() => fs.readdirSync(dir, { withFileTypes: true })) ?? []) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile()) {
        const bytes = readOrNothing(() => fs.readFileSync(full));
        if (bytes && needles.some((needle) => bytes.includes(needle))) found.push(full);
      }
    }
  };
  walk(programHome);
  return found;
}

// ---- the test ---------------------------------------------------------------------------------

const logins = (log) => log.filter((entry) => entry.path === '/TARNELLogin/');

// The program keeps its web view profile (local storage) in one home across the restart, as it
// would on a person's machine; its log is begun anew at each start.
async function firstStart(suite, sim, profile) {
  const { record } = suite;
  const program = startProgram(suite, profile);
  try {
    const window = await program.waitForWindow();
    // The login view says in the log when its start (resume, filling the form) is done.
    await program.untilReady('Login form', 1);
    window.screenshot('login');
    record('program-shows-the-login-view', true, `window ${window.width}x${window.height}`);

    await typeLogin(window, program, sim.url, USER, PASSWORD);
    // From the password field Tab reaches the checked choice of the password storage; the arrow
    // key moves the choice on to "Remember permanently".
    keys('Tab', 'Down', 'shift+Tab', 'Return');

    const session = await waitFor('the login to reach the server', async () => {
      const sessions = await sim.control('GET', '/__sim/sessions');
      return sessions.find((s) => s.userName === USER && s.options.reportMailboxChanges === 'yes');
    });
    const [login] = logins(await sim.control('GET', '/__sim/log'));
    const query = new URLSearchParams(login.query);
    record('logs-in-with-the-typed-credentials', query.get('userName') === USER && query.get('password') === PASSWORD,
      `origin ${login.origin || '(none)'}`);
    record('remembers-the-password-in-the-secret-service', await until(() => readSecret() === PASSWORD), 'service tervalo-desktop');
    // The layout listens for the end of the session from its mounting on.
    await program.untilReady('Signed-in layout', 1);
    window.screenshot('signed-in');

    // The server ends the session: the program logs in again on its own with the remembered password.
    const layoutsReady = program.readyCount('Signed-in layout');
    await sim.control('POST', `/__sim/sessions/${session.urlID}/end`, { status: 404 });
    const renewed = await waitFor('the silent login', async () => (await sim.control('GET', '/__sim/sessions'))
      .find((s) => s.urlID !== session.urlID && s.options.reportMailboxChanges === 'yes' && !s.ended));
    const relogins = logins(await sim.control('GET', '/__sim/log'));
    record('logs-in-again-when-the-server-ends-the-session',
      relogins.length === 2 && new URLSearchParams(relogins[1].query).get('password') === PASSWORD, `${relogins.length} logins`);
    // Until the session-lost dialog has gone, it takes every click meant for the layout below.
    await program.untilReady('Signed-in layout', layoutsReady + 1);
    window.screenshot('signed-in-after-loss');

    // Sign out with the mouse: the last entry of the sidebar's foot.
    window.clickAt(60, window.height - 30);
    await waitFor('the goodbye', async () => (await sim.control('GET', '/__sim/sessions'))
      .find((s) => s.urlID === renewed.urlID)?.ended);
    await program.untilReady('Login form', 2);
    window.screenshot('signed-out');
    record('signing-out-keeps-the-persistent-password', readSecret() === PASSWORD);
  } finally {
    await program.stop();
  }
}

async function secondStart(suite, sim, profile) {
  const { record } = suite;
  await sim.control('DELETE', '/__sim/log');
  const program = startProgram(suite, profile);
  try {
    const window = await program.waitForWindow();
    await program.untilReady('Login form', 1);
    window.screenshot('login-filled');
    // Nothing is typed: Enter in the first field sends the form as the program filled it. A
    // click on the page's empty corner gives the window the keyboard without focusing a field.
    window.clickAt(12, 12);
    keys('Tab', 'Return');
    const login = await waitFor('the second login', async () => logins(await sim.control('GET', '/__sim/log'))[0]);
    const query = new URLSearchParams(login.query);
    record('restart-offers-the-remembered-login',
      query.get('userName') === USER && query.get('password') === PASSWORD, `user ${query.get('userName')}`);
    await waitFor('the second session', async () => (await sim.control('GET', '/__sim/sessions'))
      .filter((s) => s.options.reportMailboxChanges === 'yes' && !s.ended).length === 1);
    await program.untilReady('Signed-in layout', 1);
    window.screenshot('signed-in-again');
    record('second-login-is-signed-in', true);
  } finally {
    await program.stop();
  }
  const leaks = filesHoldingPassword(profile.home);
  record('password-is-in-no-file-of-the-program', leaks.length === 0, leaks.join(', '));
}

await runSuite('desktop-login', async (suite) => {
  if (!fs.existsSync(path.join(suite.buildDir, 'tervalo'))) throw new Error(`${suite.buildDir}/tervalo is missing`);
  const sim = await startSimulator();
  try {
    const profile = programProfile(suite);
    await firstStart(suite, sim, profile);
    await secondStart(suite, sim, profile);
  } finally {
    await sim.stop();
  }
});
