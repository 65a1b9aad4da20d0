#!/usr/bin/env node
// Desktop mail test: an account saved against a private Dovecot (its password in the Secret
// Service) is indexed by the program at start-up, which logs "Indexed N messages for NAME" and
// then watches the account's INBOX. A message delivered to INBOX becomes the event "imap_event",
// which must reach the page as the watcher's text (checked with the smoke-test host, whose page
// reports every event it receives). Then the real window, signed in to the simulated groupware
// server, shows the account in the mail view: a person clicks the account in the sidebar, the
// page lists its mailboxes and INBOX through the program, and a message delivered meanwhile makes
// the page list INBOX again on its own. The page cannot be read from outside, so the program's
// IMAP logins at Dovecot show what the page asked for, and screenshots show what it drew.
// Needs an X server, the session bus of a Secret Service and a started Dovecot peer (run.sh
// provides them). Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeJUnit } from '../lib/junit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(process.argv[2] ?? path.join(here, '../../../build'));
const workDir = path.resolve(process.argv[3]);
const resultsDir = path.join(buildDir, 'test-results');
const WAIT_MS = 120_000;
const ACCOUNT_NAME = 'Desk Account';

const results = [];
function record(name, ok, detail = '') {
  results.push({ name, ok, detail });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? `: ${detail}` : ''}`);
  return ok;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value || Date.now() > deadline) return value;
    await sleep(200);
  }
}

// ---- the Dovecot peer (started by run.sh) -------------------------------------------------------

const dovecot = Object.fromEntries(fs.readFileSync(path.join(workDir, 'dovecot', 'peer.env'), 'utf8')
  .split('\n').filter(Boolean).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));

function doveadm(args, input) {
  return execFileSync('doveadm', ['-c', dovecot.config, ...args], { input, encoding: 'utf8' });
}

let delivered = 0;
function deliver(mailbox) {
  delivered += 1;
  doveadm(['save', '-u', dovecot.user, '-m', mailbox],
    `From: Ann <ann@example.org>\r\nTo: ${dovecot.user}@localhost\r\nSubject: Desk ${delivered}\r\n`
    + `Date: ${new Date(Date.UTC(2026, 0, delivered, 9)).toUTCString()}\r\n\r\nHello\r\n`);
}

// Whether the account's user has an IMAP connection (the watcher's, once start-up is done).
function userConnected() {
  return doveadm(['who']).split('\n').some((line) => line.startsWith(`${dovecot.user} `));
}

// Whether a connection of the account's user waits in IDLE (Dovecot names the command it runs in
// the title of the connection's process): only then is a delivered message news to the watcher.
function watcherIdles() {
  const titles = execFileSync('ps', ['-o', 'args=', '--ppid', dovecot.pid], { encoding: 'utf8' });
  return titles.split('\n').some((title) => title.includes(`[${dovecot.user} `) && title.endsWith(' IDLE]'));
}

// ---- the program ------------------------------------------------------------------------------

// One home for every start: the account store and its cache stay, as on a person's machine.
// Each start begins its log anew.
const programHome = path.join(workDir, 'program');
const dataHome = path.join(programHome, 'data');
const tempDir = path.join(programHome, 'tmp');
const runtimeDir = path.join(programHome, 'runtime');
const logFile = path.join(runtimeDir, 'tervalo', 'tervalo-all.log');
fs.mkdirSync(dataHome, { recursive: true });
fs.mkdirSync(tempDir, { recursive: true });
fs.mkdirSync(runtimeDir, { recursive: true, mode: 0o700 });
const programEnv = {
  ...process.env,
  TMPDIR: tempDir,
  XDG_RUNTIME_DIR: runtimeDir,
  XDG_DATA_HOME: dataHome,
  HOME: programHome,
  SSL_CERT_FILE: dovecot.trust,
};

function readLog() {
  try {
    return fs.readFileSync(logFile, 'utf8');
  } catch {
    return '';
  }
}

function startProgram(binary) {
  fs.rmSync(logFile, { force: true });
  const child = spawn(path.join(buildDir, binary), [], { env: programEnv, stdio: ['pipe', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const log = readLog;
  const describe = () => {
    const ended = child.exitCode ?? child.signalCode;
    return `${ended === null ? 'still running' : `ended with ${ended}`}; output: ${output.slice(-1500)}; `
      + `log: ${log().slice(-1500)}`;
  };
  return { child, log, describe };
}

async function stopProgram(program) {
  if (program.child.exitCode !== null || program.child.signalCode !== null) return;
  program.child.kill('SIGTERM');
  await new Promise((resolve) => program.child.once('exit', resolve));
}

async function waitForLine(program, pattern) {
  return until(() => {
    const match = pattern.exec(program.log());
    if (match) return match;
    if (program.child.exitCode !== null || program.child.signalCode !== null) return null;
    return false;
  });
}

function saveAccount() {
  const config = {
    name: ACCOUNT_NAME, email: `${dovecot.user}@localhost`, imap_host: 'localhost', imap_port: Number(dovecot.port),
    username: dovecot.user, password: dovecot.password, account_type: 'standard',
  };
  const answer = execFileSync(path.join(buildDir, 'tervalo-invoke'), ['imap_add_account', JSON.stringify({ config })],
    { env: programEnv, encoding: 'utf8' });
  return JSON.parse(answer).id;
}

// ---- the window, driven as a person would --------------------------------------------------------

const simBin = path.join(here, '../../groupware-sim/bin.mjs');
const SIM_USER = 'anna@example.test';
const SIM_PASSWORD = 'Kestrel-42-pass';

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

function windowGeometry() {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^tervalo$'], { encoding: 'utf8' })
    .trim().split('\n').filter(Boolean);
  if (!ids.length) return null;
  const text = execFileSync('xdotool', ['getwindowgeometry', '--shell', ids[0]], { encoding: 'utf8' });
  const value = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(text)?.[1] ?? NaN);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

const xdotool = (...args) => execFileSync('xdotool', args.map(String));

function screenshot(name) {
  fs.mkdirSync(resultsDir, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(resultsDir, `desktop-mail-${name}.png`)]);
}

// Something is drawn in a part of the window once its pixels are no longer one plain colour.
function windowShowsContent(geometry, part = { x: 0, y: 0, width: geometry.width, height: geometry.height }) {
  const crop = `${part.width}x${part.height}+${geometry.x + part.x}+${geometry.y + part.y}`;
  const deviation = execFileSync('sh', ['-c',
    `import -window root -crop ${crop} +repage png:- | convert png:- -colorspace Gray -format '%[fx:standard_deviation]' info:`],
  { encoding: 'utf8' });
  return Number(deviation) > 0.02;
}

// The pixels of a part of the window, to tell when it changed.
function pixelsOf(geometry, part) {
  const crop = `${part.width}x${part.height}+${geometry.x + part.x}+${geometry.y + part.y}`;
  return execFileSync('sh', ['-c', `import -window root -crop ${crop} +repage rgb:- | md5sum`], { encoding: 'utf8' });
}

function clickAt(geometry, x, y) {
  xdotool('mousemove', geometry.x + x, geometry.y + y);
  xdotool('click', 1);
}

// The program opens a connection for each listing the page asks for; Dovecot logs each login.
const dovecotLogins = () => {
  try {
    return fs.readFileSync(path.join(workDir, 'dovecot', 'dovecot.log'), 'utf8').split('\n')
      .filter((line) => line.includes('imap-login: Info: Login: user=')).length;
  } catch {
    return 0;
  }
};

// Places in the 1400 x 900 window: the sidebar's first account below the seven views, and the
// "Email" entry it opens below itself.
const ACCOUNT_BUTTON = { x: 100, y: 437 };
const ACCOUNT_EMAIL = { x: 100, y: 473 };

async function windowShowsTheAccount() {
  const sim = await startSimulator();
  await sim.control('POST', '/__sim/users', { userName: SIM_USER, password: SIM_PASSWORD, realName: 'Anna Berg' });
  const program = startProgram('tervalo');
  try {
    const geometry = await until(() => {
      try {
        return windowGeometry();
      } catch {
        return null;
      }
    });
    if (!geometry) throw new Error(`no window; ${program.describe()}`);
    // The window is drawn, and the login view said in the log that its start (resume, filling
    // the form) is done.
    await until(() => windowShowsContent(geometry));
    if (!(await waitForLine(program, /Login form ready/))) throw new Error(`no login form; ${program.describe()}`);
    clickAt(geometry, 12, 12);
    xdotool('key', '--delay', 80, 'Tab', 'ctrl+a');
    xdotool('type', '--delay', 30, sim.url);
    xdotool('key', '--delay', 80, 'Tab');
    xdotool('type', '--delay', 30, SIM_USER);
    xdotool('key', '--delay', 80, 'Tab');
    xdotool('type', '--delay', 30, SIM_PASSWORD);
    xdotool('key', '--delay', 80, 'Return');
    const signedIn = await until(async () => (await sim.control('GET', '/__sim/sessions')).some((s) => s.userName === SIM_USER));
    if (!record('window-signs-in-to-the-groupware-server', Boolean(signedIn))) {
      screenshot('sign-in-failed');
      return;
    }
    // The layout lists the program's accounts once the sidebar has been drawn.
    const accountShown = await until(() => windowShowsContent(geometry, { x: 10, y: ACCOUNT_BUTTON.y - 10, width: 200, height: 20 }));
    screenshot('signed-in');
    if (!record('sidebar-lists-the-account', accountShown)) return;

    const before = dovecotLogins();
    const emailEntry = { x: 10, y: ACCOUNT_EMAIL.y - 10, width: 200, height: 20 };
    const beforeOpen = pixelsOf(geometry, emailEntry);
    clickAt(geometry, ACCOUNT_BUTTON.x, ACCOUNT_BUTTON.y);
    // The account's entries unfold below it.
    if (!(await until(() => pixelsOf(geometry, emailEntry) !== beforeOpen))) throw new Error('the account did not unfold');
    clickAt(geometry, ACCOUNT_EMAIL.x, ACCOUNT_EMAIL.y);
    // One connection lists the mailboxes, the next lists INBOX.
    const listed = await until(() => dovecotLogins() >= before + 2);
    record('window-lists-the-account-mailboxes-and-inbox', listed, `${dovecotLogins() - before} IMAP logins after the click`);
    await sleep(2000);
    screenshot('account-inbox');

    if (!record('watcher-idles-while-the-window-shows-the-account', await until(watcherIdles))) return;
    const beforeDelivery = dovecotLogins();
    deliver('INBOX');
    // The watcher's "imap_event" makes the page list INBOX again without being asked.
    const refreshed = await until(() => dovecotLogins() > beforeDelivery);
    record('window-lists-new-mail-without-a-reload', refreshed, `${dovecotLogins() - beforeDelivery} IMAP logins after the delivery`);
    await sleep(2000);
    screenshot('account-inbox-new-mail');
  } finally {
    await stopProgram(program);
    await stopProgram({ child: sim.child });
  }
}

// ---- the test ---------------------------------------------------------------------------------

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

async function programIndexesAndWatches() {
  const program = startProgram('tervalo');
  try {
    const indexed = await waitForLine(program, new RegExp(`\\[BRIDGE\\] (Indexed \\d+ messages|Index failed) for ${escapeRegExp(ACCOUNT_NAME)}.*`));
    record('program-indexes-the-saved-account', indexed?.[0]?.includes(`Indexed 3 messages for ${ACCOUNT_NAME}`),
      indexed ? indexed[0] : program.describe());
    record('program-watches-the-inbox', await until(userConnected), 'an IMAP connection stays open');
  } finally {
    await stopProgram(program);
  }
  record('program-end-closes-the-watcher', await until(() => !userConnected()));
}

async function newMailReachesThePage(accountId) {
  const host = startProgram('tervalo-smoke-host');
  try {
    const listening = await waitForLine(host, /\[SMOKE\] listening/);
    const indexed = await waitForLine(host, new RegExp(`\\[BRIDGE\\] .* for ${escapeRegExp(ACCOUNT_NAME)}.*`));
    record('restart-finds-nothing-new', indexed?.[0]?.includes(`Indexed 0 messages for ${ACCOUNT_NAME}`),
      indexed ? indexed[0] : host.describe());
    const idling = listening && (await until(watcherIdles));
    if (!idling) {
      const missing = listening ? 'no watcher in IDLE' : 'no page listener';
      record('new-mail-event-reaches-the-page', false, `${missing}; ${host.describe()}`);
      return;
    }
    deliver('INBOX');
    const expected = `{"type":"new_mail","account_id":"${accountId}","mailbox":"INBOX","count":1}`;
    const event = await waitForLine(host, /\[SMOKE\] imap_event (.*)/);
    record('new-mail-event-reaches-the-page', event?.[1] === `string ${expected}`,
      event ? event[1] : `no event; ${host.describe()}`);
  } finally {
    await stopProgram(host);
  }
}

const started = Date.now();
try {
  // The account is saved while its mailboxes are empty, so the first start has exactly the
  // messages delivered afterwards to index.
  const accountId = saveAccount();
  doveadm(['mailbox', 'create', '-u', dovecot.user, 'Projects']);
  deliver('INBOX');
  deliver('INBOX');
  deliver('Projects');
  await programIndexesAndWatches();
  await newMailReachesThePage(accountId);
  await windowShowsTheAccount();
} catch (error) {
  record('desktop-mail-driver', false, error.stack ?? String(error));
}
const failures = writeJUnit(resultsDir, 'desktop-mail', results, (Date.now() - started) / 1000);
console.log(`${results.length - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
