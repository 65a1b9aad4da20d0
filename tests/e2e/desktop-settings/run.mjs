#!/usr/bin/env node
// Desktop settings test: in the real window, signed in to the simulated groupware server, a person
// opens "External Accounts", adds an IMAP account of a private Dovecot by typing into the form,
// runs its connection test, sees it in the sidebar, renames it, gives it a wrong password and
// removes it.
// The page cannot be read from outside: the account store, Dovecot's logins, the program's log,
// the Secret Service and screenshots show what the page did. The account's password must be
// found in the Secret Service and nowhere in the program's folders.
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
const RENAMED = `${ACCOUNT_NAME} Renamed`;
const WRONG_PASSWORD = 'Not-the-password-7';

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

// ---- the peers (started by run.sh) --------------------------------------------------------------

const dovecot = Object.fromEntries(fs.readFileSync(path.join(workDir, 'dovecot', 'peer.env'), 'utf8')
  .split('\n').filter(Boolean).map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]));

function doveadm(args, input) {
  return execFileSync('doveadm', ['-c', dovecot.config, ...args], { input, encoding: 'utf8' });
}

function dovecotLog() {
  try {
    return fs.readFileSync(path.join(workDir, 'dovecot', 'dovecot.log'), 'utf8');
  } catch {
    return '';
  }
}
const dovecotLogins = () => dovecotLog().split('\n').filter((line) => line.includes('imap-login: Info: Login: user=')).length;

/** Every secret of the program's service in the Secret Service, as secret-tool prints them. */
function keyringEntries() {
  try {
    return execFileSync('secret-tool', ['search', '--all', '--unlock', 'service', 'tervalo-desktop'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    return String(error.stdout ?? '');
  }
}

// ---- the program ------------------------------------------------------------------------------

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

const readLog = () => {
  try {
    return fs.readFileSync(logFile, 'utf8');
  } catch {
    return '';
  }
};

// The page says in the log when a view takes input ("Login form ready", "Signed-in layout ready",
// "External accounts ready", "Account form ready"); a person would see it, the test counts it.
const readyCount = (what) => readLog().split('\n').filter((line) => line.includes(`${what} ready`)).length;

async function untilReady(what, count) {
  if (!(await until(() => readyCount(what) >= count))) throw new Error(`no "${what} ready" (${count}); ${readLog().slice(-800)}`);
}

/** The rows of the account store, as the program wrote them. */
function storedAccounts() {
  const store = execFileSync('find', [programHome, '-name', 'accounts.db'], { encoding: 'utf8' }).trim().split('\n')[0];
  if (!store) return [];
  // The program may be writing the store this moment: wait for its lock as the program would.
  const text = execFileSync('sqlite3', ['-readonly', '-cmd', '.timeout 30000', store, 'SELECT config_json FROM accounts'],
    { encoding: 'utf8' });
  return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

/** The files under the program's folders that hold the text. */
function filesHolding(text) {
  try {
    return execFileSync('grep', ['-rlaF', '--', text, programHome], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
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
const type = (text) => xdotool('type', '--delay', 30, text);
const keys = (...names) => xdotool('key', '--delay', 120, ...names);

function screenshot(name) {
  fs.mkdirSync(resultsDir, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(resultsDir, `desktop-settings-${name}.png`)]);
}

function windowShowsContent(geometry, part = { x: 0, y: 0, width: geometry.width, height: geometry.height }) {
  const crop = `${part.width}x${part.height}+${geometry.x + part.x}+${geometry.y + part.y}`;
  const deviation = execFileSync('sh', ['-c',
    `import -window root -crop ${crop} +repage png:- | convert png:- -colorspace Gray -format '%[fx:standard_deviation]' info:`],
  { encoding: 'utf8' });
  return Number(deviation) > 0.02;
}

function clickAt(geometry, x, y) {
  xdotool('mousemove', geometry.x + x, geometry.y + y);
  xdotool('click', 1);
}

// Places in the 1400 x 900 window: "Settings" at the foot of the sidebar, the settings list's
// last entry "External Accounts", the section's "+ Add Account", and the sidebar's first
// external account below the seven views.
const SETTINGS_LINK = { x: 80, y: 830 };
const EXTERNAL_ACCOUNTS = { x: 340, y: 866 };
const ADD_ACCOUNT = { x: 1300, y: 200 };
const SIDEBAR_ACCOUNT = { x: 100, y: 437 };
// The heading of the connection test's result, below the form's buttons; blank before the test.
const TEST_RESULT = { x: 505, y: 812, width: 300, height: 30 };

async function signIn(geometry, sim) {
  await until(() => windowShowsContent(geometry));
  await untilReady('Login form', 1);
  clickAt(geometry, 12, 12);
  keys('Tab', 'ctrl+a');
  type(sim.url);
  keys('Tab');
  type(SIM_USER);
  keys('Tab');
  type(SIM_PASSWORD);
  keys('Return');
  return until(async () => (await sim.control('GET', '/__sim/sessions')).some((s) => s.userName === SIM_USER));
}

async function externalAccountsPath() {
  const sim = await startSimulator();
  await sim.control('POST', '/__sim/users', { userName: SIM_USER, password: SIM_PASSWORD, realName: 'Anna Berg' });
  const program = spawn(path.join(buildDir, 'tervalo'), [], { env: programEnv, stdio: ['ignore', 'ignore', 'ignore'] });
  try {
    const geometry = await until(() => {
      try {
        return windowGeometry();
      } catch {
        return null;
      }
    });
    if (!record('window-opens', Boolean(geometry), readLog().slice(-800))) return;
    if (!record('window-signs-in-to-the-groupware-server', Boolean(await signIn(geometry, sim)))) {
      screenshot('sign-in-failed');
      return;
    }
    // Each view mounts the signed-in layout anew: the second is the settings view's.
    await untilReady('Signed-in layout', 1);
    clickAt(geometry, SETTINGS_LINK.x, SETTINGS_LINK.y);
    await untilReady('Signed-in layout', 2);
    clickAt(geometry, EXTERNAL_ACCOUNTS.x, EXTERNAL_ACCOUNTS.y);
    await untilReady('External accounts', 1);
    screenshot('external-accounts');
    clickAt(geometry, ADD_ACCOUNT.x, ADD_ACCOUNT.y);
    await untilReady('Account form', 1);

    // The add form starts at "Display Name".
    type(ACCOUNT_NAME);
    keys('Tab');
    type(`${dovecot.user}@localhost`);
    keys('Tab');
    type(dovecot.user);
    keys('Tab');
    type(dovecot.password);
    keys('Tab');
    type('localhost');
    keys('Tab', 'ctrl+a');
    type(dovecot.port);
    screenshot('add-form');
    keys('Return');
    const added = await until(() => storedAccounts().find((account) => account.name === ACCOUNT_NAME), 30_000);
    if (!record('form-adds-the-account', Boolean(added), JSON.stringify(storedAccounts()))) return;
    record('account-store-row-holds-no-password', added.password === '' && !JSON.stringify(added).includes(dovecot.password),
      JSON.stringify(added));
    record('account-store-row-has-the-typed-server', added.imap_host === 'localhost' && added.imap_port === Number(dovecot.port)
      && added.smtp_port === 587, JSON.stringify(added));
    screenshot('account-added');
    record('sidebar-lists-the-account', await until(() => windowShowsContent(geometry,
      { x: 10, y: SIDEBAR_ACCOUNT.y - 10, width: 200, height: 20 }), 30_000));

    // The new account's entry has the keyboard: Enter opens its form at "Display Name";
    // eleven fields and buttons on is "Test Connection".
    const before = dovecotLogins();
    keys('Return');
    await untilReady('Account form', 2);
    keys(...Array(11).fill('Tab'), 'Return');
    record('connection-test-lists-the-mailboxes', await until(() => dovecotLogins() > before, 30_000),
      `${dovecotLogins() - before} IMAP logins after the test`);
    // The list of mailboxes appears below the buttons once the test is over; until then the
    // button keeps the keyboard disabled.
    record('connection-test-shows-its-result', await until(() => windowShowsContent(geometry, TEST_RESULT), 30_000));
    screenshot('connection-test');

    record('password-is-in-the-secret-service', keyringEntries().includes(dovecot.password), 'secret-tool search');
    const holding = filesHolding(dovecot.password);
    record('password-is-in-no-file-of-the-program', holding.length === 0, holding.join(', '));

    // An edit: back eleven to "Display Name", the name changed and saved with Enter while the
    // password field stays empty. The store keeps the new name, the Secret Service the password,
    // and the connection test after it still logs in with that password.
    keys(...Array(11).fill('shift+Tab'));
    keys('End');
    type(' Renamed');
    keys('Return');
    const renamed = await until(() => storedAccounts().find((account) => account.name === RENAMED), 30_000);
    record('edit-saves-the-changed-field', Boolean(renamed) && renamed.id === added.id && renamed.imap_port === Number(dovecot.port)
      && renamed.password === '', JSON.stringify(storedAccounts()));
    record('edit-without-a-password-keeps-the-stored-one', keyringEntries().includes(dovecot.password), 'secret-tool search');
    const beforeRetest = dovecotLogins();
    keys(...Array(11).fill('Tab'), 'Return');
    record('edited-account-still-logs-in', await until(() => dovecotLogins() > beforeRetest, 30_000)
      && !/Login refused/.test(readLog()), readLog().slice(-600));
    await until(() => windowShowsContent(geometry, TEST_RESULT), 30_000);
    screenshot('account-edited');

    // Back eight to "Password": a wrong one, saved with Enter, makes the server refuse the login.
    keys(...Array(8).fill('shift+Tab'));
    type(WRONG_PASSWORD);
    keys('Return');
    const refused = await until(() => /Login refused for Desk Account/.test(readLog()), 60_000);
    record('wrong-password-is-refused-by-the-server', Boolean(refused), readLog().slice(-600));
    screenshot('login-refused');
    const wrongHolding = filesHolding(WRONG_PASSWORD);
    record('changed-password-is-in-no-file-of-the-program', wrongHolding.length === 0, wrongHolding.join(', '));

    // From "Password" seven on is "Remove Account".
    keys(...Array(7).fill('Tab'), 'Return');
    const removed = await until(() => !storedAccounts().some((account) => account.id === added.id), 30_000);
    record('remove-takes-the-account-away', removed, JSON.stringify(storedAccounts()));
    screenshot('account-removed');
  } finally {
    program.kill('SIGTERM');
    await new Promise((resolve) => (program.exitCode !== null ? resolve() : program.once('exit', resolve)));
    sim.child.kill('SIGTERM');
  }
}

const started = Date.now();
try {
  doveadm(['mailbox', 'create', '-u', dovecot.user, 'Projects']);
  await externalAccountsPath();
} catch (error) {
  record('desktop-settings-driver', false, error.stack ?? String(error));
}
const failures = writeJUnit(resultsDir, 'desktop-settings', results, (Date.now() - started) / 1000);
console.log(`${results.length - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
