#!/usr/bin/env node
// Desktop file-opening test: in the real window, signed in to the simulated groupware server, a
// person chooses "Mozilla Firefox" as the program for files under "Desktop App" and opens a file
// of the files view. The program fetches the file through the native download_and_open command
// and starts "firefox" with it: a stand-in of that name on PATH keeps a copy of the file it got,
// which must hold the stored bytes. The page cannot be read from outside: the stand-in's
// copy, the simulator's log, the program's log and screenshots show what happened.
// Needs an X server and the session bus of a Secret Service (run.sh provides them).
// Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeJUnit } from '../lib/junit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(process.argv[2] ?? path.join(here, '../../../build'));
const workDir = path.resolve(process.argv[3]);
const resultsDir = path.join(buildDir, 'test-results');
const programBinary = process.env.TERVALO_PROGRAM ?? path.join(buildDir, 'tervalo');
const WAIT_MS = 120_000;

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

// ---- the stand-in program ---------------------------------------------------------------------

// "firefox" on PATH: keeps a copy of the file it was started with and the path it got.
const standInDir = path.join(workDir, 'bin');
const openedDir = path.join(workDir, 'opened');
fs.mkdirSync(standInDir, { recursive: true });
fs.mkdirSync(openedDir, { recursive: true });
fs.writeFileSync(path.join(standInDir, 'firefox'), `#!/bin/sh
cp -- "$1" "${openedDir}/$(basename -- "$1")"
printf '%s\\n' "$1" >> "${openedDir}/arguments"
`, { mode: 0o755 });

const openedFiles = () => fs.readdirSync(openedDir).filter((name) => name !== 'arguments');
const openedArguments = () => {
  try {
    return fs.readFileSync(path.join(openedDir, 'arguments'), 'utf8').split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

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
  PATH: `${standInDir}:${process.env.PATH}`,
  TMPDIR: tempDir,
  XDG_RUNTIME_DIR: runtimeDir,
  XDG_DATA_HOME: dataHome,
  HOME: programHome,
};

const readLog = () => {
  try {
    return fs.readFileSync(logFile, 'utf8');
  } catch {
    return '';
  }
};

// The page says in the log when a view takes input ("Login form ready", "Signed-in layout ready",
// "Desktop app settings ready"); a person would see it, the test counts it.
const readyCount = (what) => readLog().split('\n').filter((line) => line.includes(`${what} ready`)).length;

async function untilReady(what, count) {
  if (!(await until(() => readyCount(what) >= count))) throw new Error(`no "${what} ready" (${count}); ${readLog().slice(-800)}`);
}

// ---- the simulated server -----------------------------------------------------------------------

const simBin = path.join(here, '../../groupware-sim/bin.mjs');
const SIM_USER = 'anna@example.test';
const SIM_PASSWORD = 'Kestrel-42-pass';
const STORED_FILE = 'budget.txt';
const STORED_BYTES = 'budget figures 2026: 42, 17, 99\n';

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

// ---- the window, driven as a person would --------------------------------------------------------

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
  execFileSync('import', ['-window', 'root', path.join(resultsDir, `desktop-files-${name}.png`)]);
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

// Places in the 1400 x 900 window: "Settings" at the foot of the sidebar, "Desktop App" in the
// settings list, the section's program list and save button, "Files" in the sidebar, and the
// first item of the files view's grid.
const SETTINGS_LINK = { x: 80, y: 830 };
const DESKTOP_APP = { x: 320, y: 830 };
const PROGRAM_LIST = { x: 727, y: 174 };
const SAVE_SETTINGS = { x: 568, y: 230 };
const FILES_LINK = { x: 67, y: 286 };
const FIRST_FILE = { x: 524, y: 104 };

async function openWithChosenProgram() {
  const sim = await startSimulator();
  await sim.control('POST', '/__sim/users', { userName: SIM_USER, password: SIM_PASSWORD, realName: 'Anna Berg' });
  await sim.control('POST', '/__sim/files', { user: SIM_USER, path: STORED_FILE, base64: Buffer.from(STORED_BYTES).toString('base64') });
  const program = spawn(programBinary, [], { env: programEnv, stdio: ['ignore', 'ignore', 'ignore'] });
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
    clickAt(geometry, DESKTOP_APP.x, DESKTOP_APP.y);
    await untilReady('Desktop app settings', 1);
    // The program list opens as a menu at its current entry, "System Default"; three down is
    // "Mozilla Firefox".
    clickAt(geometry, PROGRAM_LIST.x, PROGRAM_LIST.y);
    await sleep(1000);
    keys('Down', 'Down', 'Down', 'Return');
    await sleep(500);
    screenshot('desktop-app-chosen');
    clickAt(geometry, SAVE_SETTINGS.x, SAVE_SETTINGS.y);

    clickAt(geometry, FILES_LINK.x, FILES_LINK.y);
    await untilReady('Signed-in layout', 3);
    await sleep(4000);
    screenshot('files-shown');
    xdotool('mousemove', geometry.x + FIRST_FILE.x, geometry.y + FIRST_FILE.y);
    xdotool('click', '--repeat', 2, '--delay', 80, 1);
    const opened = await until(() => openedFiles().includes(STORED_FILE), 60_000);
    screenshot('file-opened');
    if (!record('chosen-program-gets-the-file', Boolean(opened), `opened: ${openedFiles().join(', ')}; ${readLog().slice(-600)}`)) return;
    const bytes = fs.readFileSync(path.join(openedDir, STORED_FILE), 'utf8');
    record('the-opened-file-holds-the-stored-bytes', bytes === STORED_BYTES, JSON.stringify(bytes));
    const [argument] = openedArguments();
    const fileFetched = () => sim.control('GET', '/__sim/log').then((log) => log.some((entry) => entry.path.endsWith(`/DOWNLOAD/${STORED_FILE}`)));
    // The program keeps files it opens in its own folder for viewed files.
    record('the-file-was-saved-among-the-viewed-files', Boolean(argument?.startsWith(programHome + path.sep) && argument.includes(`${path.sep}ViewFiles${path.sep}`)), argument);
    record('the-program-fetched-the-file-from-the-server', await fileFetched());
  } finally {
    program.kill('SIGTERM');
    await new Promise((resolve) => (program.exitCode !== null ? resolve() : program.once('exit', resolve)));
    sim.child.kill('SIGTERM');
  }
}

const started = Date.now();
try {
  await openWithChosenProgram();
} catch (error) {
  record('desktop-files-driver', false, error.stack ?? String(error));
}
const failures = writeJUnit(resultsDir, 'desktop-files', results, (Date.now() - started) / 1000);
console.log(`${results.length - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
