#!/usr/bin/env node
// Desktop smoke test: starts the smoke-test host (the program's window code with this folder's
// page and the engine's module built in) and the program itself in an X server, reads what the
// page reports through the application log, and writes JUnit XML and a screenshot to
// <build>/test-results.
// Usage (inside an X server; run-desktop-smoke.sh provides one): node run.mjs BUILD_DIR
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeJUnit } from '../lib/junit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(process.argv[2] ?? path.join(here, '../../../build'));
const resultsDir = path.join(buildDir, 'test-results');
const WAIT_MS = 90_000;

// The checks the page reports; each becomes one test case.
const PAGE_CHECKS = [
  'identity', 'acl-refusal', 'unknown-command', 'argument-error-is-plain-text', 'opener-scope',
  'call-without-key-refused', 'call-with-wrong-key-refused', 'missing-asset', 'percent-encoded-path',
  'wasm-streaming', 'engine-module', 'engine-text', 'imap-event-payload-is-text', 'framed-page-has-no-bridge',
  'framed-page-cannot-reach-top-bridge', 'framed-page-call-refused', 'top-frame-stays-on-the-application',
  'injected-inline-script-does-not-run', 'eval-refused', 'sql-js-under-the-policy', 'message-frame-under-the-policy',
];

// What the web view's own right-click menu may offer nowhere in the window.
const NAVIGATION_ACTIONS = [
  'go-back', 'go-forward', 'stop', 'reload', 'open-link', 'open-link-in-new-window', 'download-link-to-disk',
  'open-image-in-new-window', 'download-image-to-disk', 'open-frame-in-new-window', 'inspect-element',
];

const results = [];
function record(name, ok, detail) {
  results.push({ name, ok, detail });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? `: ${detail}` : ''}`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function readLog(logFile) {
  try {
    return fs.readFileSync(logFile, 'utf8');
  } catch {
    return '';
  }
}

async function waitForLog(logFile, pattern, child) {
  const deadline = Date.now() + WAIT_MS;
  while (Date.now() < deadline) {
    if (pattern.test(readLog(logFile))) return true;
    if (child.exitCode !== null || child.signalCode !== null) return false;
    await sleep(100);
  }
  return false;
}

// A started program with its own temporary and data folders, so that its log and its web view
// profile belong to this run alone.
function startProgram(binary, name) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), `tervalo-${name}-`));
  const dataHome = path.join(root, 'data');
  const runtimeDir = path.join(root, 'runtime');
  fs.mkdirSync(dataHome);
  fs.mkdirSync(runtimeDir, { mode: 0o700 });
  const child = spawn(binary, [], {
    env: { ...process.env, TMPDIR: root, XDG_RUNTIME_DIR: runtimeDir, XDG_DATA_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const output_ = () => {
    const ended = child.exitCode ?? child.signalCode;
    return `${ended === null ? 'still running' : `ended with ${ended}`}; output: ${output.slice(-2000)}`;
  };
  return { child, root, logFile: path.join(runtimeDir, 'tervalo', 'tervalo-all.log'), output: output_ };
}

async function stopProgram(program) {
  if (program.child.exitCode === null && program.child.signalCode === null) {
    program.child.kill('SIGTERM');
    await new Promise((resolve) => program.child.once('exit', resolve));
  }
  // The web processes may still be writing their profile for a moment after the program ended.
  fs.rmSync(program.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

// Serves the pages of another origin that the application page frames and navigates to.
function startRemoteServer() {
  const folder = path.join(here, 'remote');
  const server = http.createServer((request, response) => {
    const file = path.join(folder, path.basename(new URL(request.url, 'http://x').pathname));
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const type = file.endsWith('.png') ? 'image/png' : 'text/html';
    response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The last line of the log that starts with "[SMOKE] <prefix>", without that start.
function lastSmokeLine(logFile, prefix) {
  const lines = readLog(logFile).split('\n').filter((l) => l.includes(`[SMOKE] ${prefix}`));
  return lines.length ? lines.at(-1).split(`[SMOKE] ${prefix}`)[1] : null;
}

async function waitForNewSmokeLine(host, prefix) {
  const count = () => readLog(host.logFile).split('\n').filter((l) => l.includes(`[SMOKE] ${prefix}`)).length;
  const before = count();
  const deadline = Date.now() + WAIT_MS;
  while (count() === before) {
    if (Date.now() > deadline) throw new Error(`no new "${prefix}" line, ${host.output()}`);
    await sleep(100);
  }
  return lastSmokeLine(host.logFile, prefix);
}

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' });
}

// Right-clicks a spot with nothing on it, a link and an editable field of the page, as a person
// would, and reads the menus the window offered from the smoke host's reports.
async function menuChecks(host) {
  const targets = JSON.parse(lastSmokeLine(host.logFile, 'menu-targets '));
  const id = xdotool('search', '--onlyvisible', '--name', '^tervalo$').trim().split('\n')[0];
  const geometry = xdotool('getwindowgeometry', '--shell', id);
  const at = (key) => Number(new RegExp(`^${key}=(\\d+)`, 'm').exec(geometry)[1]);
  // Where the page lies on the screen: the pointer is put over it and the page says where it saw it.
  const probe = [at('X') + at('WIDTH') / 2 + 37, at('Y') + at('HEIGHT') / 2 + 41].map(Math.round);
  const seen = waitForNewSmokeLine(host, 'pointer ');
  xdotool('mousemove', ...probe);
  const [pageX, pageY] = (await seen).split(' ').map(Number);
  const offset = [probe[0] - pageX, probe[1] - pageY];

  const offered = {};
  for (const context of ['plain', 'link', 'editable']) {
    const menu = waitForNewSmokeLine(host, 'menu ');
    xdotool('mousemove', targets[context][0] + offset[0], targets[context][1] + offset[1]);
    xdotool('click', 3);
    const line = await menu;
    offered[context] = { line, actions: line.split(':')[1].trim().split(/\s+/).filter(Boolean) };
    if (context === 'editable') {
      fs.mkdirSync(resultsDir, { recursive: true });
      execFileSync('import', ['-window', 'root', path.join(resultsDir, 'desktop-smoke-menu.png')]);
    }
    xdotool('key', 'Escape');
  }
  const navigation = (actions) => actions.filter((a) => NAVIGATION_ACTIONS.includes(a));
  record('page-menu-offers-nothing', offered.plain.line.startsWith('plain') && offered.plain.actions.length === 0,
    offered.plain.line);
  record('link-menu-offers-no-navigation', offered.link.line.startsWith('link') &&
    navigation(offered.link.actions).length === 0 && offered.link.actions.includes('copy-link-to-clipboard'), offered.link.line);
  record('editable-field-menu-keeps-editing', offered.editable.line.startsWith('editable') &&
    navigation(offered.editable.actions).length === 0 &&
    ['cut', 'copy', 'paste'].every((a) => offered.editable.actions.includes(a)), offered.editable.line);
}

function windowId(title) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  const line = tree.split('\n').find((l) => l.includes(`"${title}"`));
  return line ? line.trim().split(/\s+/)[0] : null;
}

// The icon as the window manager reads it: width, height, then one ARGB value a pixel.
function checkWindowIcon() {
  const id = windowId('tervalo');
  if (!id) return record('default-window-icon', false, 'no window titled "tervalo"');
  const text = execFileSync('xprop', ['-id', id, '-notype', '32c', '_NET_WM_ICON'], { encoding: 'utf8' });
  const values = (text.split('=')[1] ?? '').split(',').map((v) => Number(v.trim()));
  const [width, height, ...pixels] = values;
  const square = 0xff2864b4; // RGB (40, 100, 180)
  const band = 0xff0f94d2;   // RGB (15, 148, 210)
  const bandCount = pixels.filter((p) => p === band).length;
  const squareCount = pixels.filter((p) => p === square).length;
  record('default-window-icon', width === 32 && height === 32 && bandCount === 30 * 23 && squareCount === 1024 - 690,
    `${width}x${height}, ${bandCount} band and ${squareCount} square pixels`);
}

async function smokeHostChecks(server) {
  const host = startProgram(path.join(buildDir, 'tervalo-smoke-host'), 'smoke');
  try {
    if (!(await waitForLog(host.logFile, /\[SMOKE\] listening/, host.child))) {
      record('page-reports-through-js-log', false, `no "listening" line, ${host.output()}`);
      return;
    }
    const log = readLog(host.logFile);
    const created = log.indexOf('[SYSTEM] Window created');
    const ready = log.indexOf('[SMOKE] ready');
    record('page-reports-through-js-log', created >= 0 && ready > created,
      'the page\'s js_log line follows "[SYSTEM] Window created"');

    const frame = `http://127.0.0.1:${server.address().port}/frame.html`;
    host.child.stdin.write(`${JSON.stringify({ type: 'smoke_frame', account_id: 'smoke', mailbox: 'INBOX', count: 1, frame })}\n`);
    const done = await waitForLog(host.logFile, /\[SMOKE\] done/, host.child);
    const finalLog = readLog(host.logFile);
    for (const name of PAGE_CHECKS) {
      const line = finalLog.split('\n').find((l) => l.includes(`[SMOKE] check ${name} `));
      if (!line) record(name, false, done ? 'not reported' : `page did not finish, ${host.output()}`);
      else record(name, line.includes(`check ${name} ok`), line.split(`check ${name} `)[1]);
    }
    record('refused-callers-wrote-nothing', !finalLog.includes('BREACH'), 'no log line from a refused caller');
    if (done) await menuChecks(host);
    checkWindowIcon();
    fs.mkdirSync(resultsDir, { recursive: true });
    execFileSync('import', ['-window', 'root', path.join(resultsDir, 'desktop-smoke.png')]);
    record('screenshot', fs.existsSync(path.join(resultsDir, 'desktop-smoke.png')), 'desktop-smoke.png');
  } finally {
    await stopProgram(host);
  }
}

// The program itself: its first log line and its window.
async function programChecks() {
  const binary = path.join(buildDir, 'tervalo');
  if (!fs.existsSync(binary)) return record('program-first-log-line', false, `${binary} is missing`);
  const program = startProgram(binary, 'program');
  try {
    const created = await waitForLog(program.logFile, /\[SYSTEM\] Window created/, program.child);
    const first = readLog(program.logFile).split('\n')[0];
    record('program-first-log-line',
      /^\[\d{2}:\d{2}:\d{2}\.\d{3}\] \[SYSTEM\] tervalo-all Desktop starting$/.test(first), first);
    record('program-window-created', created, created ? 'Window created' : program.output());
  } finally {
    await stopProgram(program);
  }
}

const started = Date.now();
const server = await startRemoteServer();
try {
  await smokeHostChecks(server);
  await programChecks();
} catch (error) {
  record('desktop-smoke-driver', false, error.stack ?? String(error));
} finally {
  server.close();
}
const failures = writeJUnit(resultsDir, 'desktop-smoke', results, (Date.now() - started) / 1000);
console.log(`${results.length - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
