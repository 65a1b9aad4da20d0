#!/usr/bin/env node
// Desktop login test: the program's window, driven through the X server as a person would, logs
// in to the simulated groupware server with the password kept in mode "persistent", logs in again
// on its own when the server ends the session, signs out, and after a restart offers the
// remembered login. Needs an X server and the session bus of a Secret Service (run.sh provides
// both). Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeJUnit } from '../lib/junit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(process.argv[2] ?? path.join(here, '../../../build'));
const workDir = path.resolve(process.argv[3] ?? fs.mkdtempSync('/tmp/tervalo-desktop-login-'));
const resultsDir = path.join(buildDir, 'test-results');
const simBin = path.join(here, '../../groupware-sim/bin.mjs');

const USER = 'anna@example.test';
const PASSWORD = 'Kestrel-42-pass';
const REAL_NAME = 'Anna Berg';
const WAIT_MS = 120_000;

const results = [];
function record(name, ok, detail = '') {
  results.push({ name, ok, detail });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? `: ${detail}` : ''}`);
  return ok;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, check, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

// ---- the simulated server ---------------------------------------------------------------------

async function startSimulator() {
  const child = spawn(process.execPath, [simBin, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /listening on (\S+)/.exec(output);
      if (match) resolve(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`simulator ended with ${code}`)));
  });
  const control = async (method, route, body) => {
    const response = await fetch(url + route, { method, body: body === undefined ? undefined : JSON.stringify(body) });
    return response.json();
  };
  return { child, url, control };
}

async function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  await new Promise((resolve) => child.once('exit', resolve));
}

// ---- the program ------------------------------------------------------------------------------

// The program keeps its web view profile (local storage) under XDG_DATA_HOME, which stays
// across the restart as it would on a person's machine; its log lies in XDG_RUNTIME_DIR and is
// begun anew at each start.
const programHome = path.join(workDir, 'program');
const dataHome = path.join(programHome, 'data');
const tempDir = path.join(programHome, 'tmp');
const runtimeDir = path.join(programHome, 'runtime');
const logFile = path.join(runtimeDir, 'tervalo', 'tervalo-all.log');

function readLog() {
  try {
    return fs.readFileSync(logFile, 'utf8');
  } catch {
    return '';
  }
}

// The page says in the log when a view takes input ("Login form ready", "Signed-in layout ready");
// each count only grows while the program runs.
function readyCount(what) {
  return readLog().split('\n').filter((line) => line.includes(`${what} ready`)).length;
}

async function untilReady(program, what, count) {
  await until(`${what} ready (${count})`, () => {
    if (program.child.exitCode !== null) throw new Error(`the program ended: ${program.output()}`);
    return readyCount(what) >= count;
  });
}

function startProgram() {
  fs.mkdirSync(dataHome, { recursive: true });
  fs.mkdirSync(tempDir, { recursive: true });
  fs.mkdirSync(runtimeDir, { recursive: true, mode: 0o700 });
  // The last start's lines must not pass for this start's.
  fs.rmSync(logFile, { force: true });
  const child = spawn(path.join(buildDir, 'tervalo'), [], {
    env: { ...process.env, TMPDIR: tempDir, XDG_RUNTIME_DIR: runtimeDir, XDG_DATA_HOME: dataHome, HOME: programHome },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  return { child, output: () => output.slice(-2000) };
}

function windowGeometry() {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^tervalo$'], { encoding: 'utf8' })
    .trim().split('\n').filter(Boolean);
  if (!ids.length) return null;
  const text = execFileSync('xdotool', ['getwindowgeometry', '--shell', ids[0]], { encoding: 'utf8' });
  const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(text)?.[1] ?? NaN);
  return { id: ids[0], x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

function xdotool(...args) {
  execFileSync('xdotool', args.map(String));
}

function screenshot(name) {
  fs.mkdirSync(resultsDir, { recursive: true });
  const file = path.join(resultsDir, `desktop-login-${name}.png`);
  execFileSync('import', ['-window', 'root', file]);
  return file;
}

// The page is drawn once the window's pixels are no longer one plain colour.
function windowShowsContent(geometry) {
  const crop = `${geometry.width}x${geometry.height}+${geometry.x}+${geometry.y}`;
  const deviation = execFileSync('sh', ['-c',
    `import -window root -crop ${crop} +repage png:- | convert png:- -colorspace Gray -format '%[fx:standard_deviation]' info:`],
  { encoding: 'utf8' });
  return Number(deviation) > 0.02;
}

async function waitForWindow(program) {
  const geometry = await until('the window', () => {
    if (program.child.exitCode !== null) throw new Error(`the program ended: ${program.output()}`);
    try {
      return windowGeometry();
    } catch {
      return null;
    }
  });
  await until('the page to be drawn', () => windowShowsContent(geometry));
  // The login view says in the log when its start (resume, filling the form) is done.
  await untilReady(program, 'Login form', 1);
  return geometry;
}

// A click on the page's empty top-left corner gives the window the keyboard without focusing a
// field, so the first Tab reaches the form's first field.
function focusPage(geometry) {
  xdotool('mousemove', geometry.x + 12, geometry.y + 12);
  xdotool('click', 1);
}

function typeText(text) {
  xdotool('type', '--delay', 30, text);
}

function key(...names) {
  xdotool('key', '--delay', 80, ...names);
}

function readSecret() {
  try {
    return execFileSync('secret-tool', ['lookup', 'service', 'tervalo-desktop', 'username', 'tervalo-password'],
      { encoding: 'utf8' });
  } catch {
    return '';
  }
}

// Every file the program and its web view wrote, searched for the password as UTF-8 and UTF-16.
function filesHoldingPassword() {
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

async function firstStart(sim) {
  const program = startProgram();
  try {
    const geometry = await waitForWindow(program);
    screenshot('login');
    record('program-shows-the-login-view', true, `window ${geometry.width}x${geometry.height}`);

    focusPage(geometry);
    key('Tab', 'ctrl+a');
    typeText(sim.url);
    key('Tab');
    typeText(USER);
    key('Tab');
    typeText(PASSWORD);
    // From the password field Tab reaches the checked choice of the password storage; the arrow
    // key moves the choice on to "Remember permanently".
    key('Tab', 'Down', 'shift+Tab', 'Return');

    const session = await until('the login to reach the server', async () => {
      const sessions = await sim.control('GET', '/__sim/sessions');
      return sessions.find((s) => s.userName === USER && s.options.reportMailboxChanges === 'yes');
    });
    const [login] = logins(await sim.control('GET', '/__sim/log'));
    const query = new URLSearchParams(login.query);
    record('logs-in-with-the-typed-credentials', query.get('userName') === USER && query.get('password') === PASSWORD,
      `origin ${login.origin || '(none)'}`);
    record('remembers-the-password-in-the-secret-service',
      await until('the secret', () => readSecret() === PASSWORD).catch(() => false), 'service tervalo-desktop');
    // The layout listens for the end of the session from its mounting on.
    await untilReady(program, 'Signed-in layout', 1);
    screenshot('signed-in');

    // The server ends the session: the program logs in again on its own with the remembered password.
    const layoutsReady = readyCount('Signed-in layout');
    await sim.control('POST', `/__sim/sessions/${session.urlID}/end`, { status: 404 });
    const renewed = await until('the silent login', async () => (await sim.control('GET', '/__sim/sessions'))
      .find((s) => s.urlID !== session.urlID && s.options.reportMailboxChanges === 'yes' && !s.ended));
    const relogins = logins(await sim.control('GET', '/__sim/log'));
    record('logs-in-again-when-the-server-ends-the-session',
      relogins.length === 2 && new URLSearchParams(relogins[1].query).get('password') === PASSWORD, `${relogins.length} logins`);
    // Until the session-lost dialog has gone, it takes every click meant for the layout below.
    await untilReady(program, 'Signed-in layout', layoutsReady + 1);
    screenshot('signed-in-after-loss');

    // Sign out with the mouse: the last entry of the sidebar's foot.
    xdotool('mousemove', geometry.x + 60, geometry.y + geometry.height - 30);
    xdotool('click', 1);
    await until('the goodbye', async () => (await sim.control('GET', '/__sim/sessions'))
      .find((s) => s.urlID === renewed.urlID)?.ended);
    await untilReady(program, 'Login form', 2);
    screenshot('signed-out');
    record('signing-out-keeps-the-persistent-password', readSecret() === PASSWORD);
  } finally {
    await stopChild(program.child);
  }
}

async function secondStart(sim) {
  await sim.control('DELETE', '/__sim/log');
  const program = startProgram();
  try {
    const geometry = await waitForWindow(program);
    screenshot('login-filled');
    // Nothing is typed: Enter in the first field sends the form as the program filled it.
    focusPage(geometry);
    key('Tab', 'Return');
    const login = await until('the second login', async () => logins(await sim.control('GET', '/__sim/log'))[0]);
    const query = new URLSearchParams(login.query);
    record('restart-offers-the-remembered-login',
      query.get('userName') === USER && query.get('password') === PASSWORD, `user ${query.get('userName')}`);
    await until('the second session', async () => (await sim.control('GET', '/__sim/sessions'))
      .filter((s) => s.options.reportMailboxChanges === 'yes' && !s.ended).length === 1);
    await untilReady(program, 'Signed-in layout', 1);
    screenshot('signed-in-again');
    record('second-login-is-signed-in', true);
  } finally {
    await stopChild(program.child);
  }
  const leaks = filesHoldingPassword();
  record('password-is-in-no-file-of-the-program', leaks.length === 0, leaks.join(', '));
}

const started = Date.now();
let sim = null;
try {
  if (!fs.existsSync(path.join(buildDir, 'tervalo'))) throw new Error(`${buildDir}/tervalo is missing`);
  sim = await startSimulator();
  await sim.control('POST', '/__sim/users', { userName: USER, password: PASSWORD, realName: REAL_NAME });
  await firstStart(sim);
  await secondStart(sim);
} catch (error) {
  try {
    screenshot('failure');
  } catch {
    // no display left to show
  }
  record('desktop-login-driver', false, error.stack ?? String(error));
} finally {
  if (sim) await stopChild(sim.child);
}
const failures = writeJUnit(resultsDir, 'desktop-login', results, (Date.now() - started) / 1000);
console.log(`${results.length - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
