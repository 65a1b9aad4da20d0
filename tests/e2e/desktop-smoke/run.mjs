#!/usr/bin/env node
// Desktop smoke test: starts the smoke-test host (the program's window code with this folder's
// page and the engine's module built in) and the program itself in an X server, reads what the
// page reports through the application log, and writes JUnit XML and a screenshot to
// <build>/test-results.
// Usage (inside an X server; run-desktop-smoke.sh provides one): node run.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { programProfile, runSuite, startProgram, waitFor } from '../lib/desktopWindow.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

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
function lastSmokeLine(host, prefix) {
  const lines = host.log().split('\n').filter((l) => l.includes(`[SMOKE] ${prefix}`));
  return lines.length ? lines.at(-1).split(`[SMOKE] ${prefix}`)[1] : null;
}

async function waitForNewSmokeLine(host, prefix) {
  const count = () => host.log().split('\n').filter((l) => l.includes(`[SMOKE] ${prefix}`)).length;
  const before = count();
  await waitFor(`a new "${prefix}" line, ${host.describe()}`, () => count() > before);
  return lastSmokeLine(host, prefix);
}

function xdotool(...args) {
  return execFileSync('xdotool', args.map(String), { encoding: 'utf8' });
}

// Whether a menu of the window is on the screen: GTK shows it as a mapped override-redirect
// window of its own. The host reports a menu while building it, before it is shown.
function menuShown() {
  const ids = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' }).match(/^\s+0x[0-9a-f]+/gm) ?? [];
  return ids.some((id) => {
    let info;
    try {
      info = execFileSync('xwininfo', ['-id', id.trim()], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      return false; // gone since the listing
    }
    return /Map State: IsViewable/.test(info) && /Override Redirect State: yes/.test(info);
  });
}

// Right-clicks a spot with nothing on it, a link and an editable field of the page, as a person
// would, and reads the menus the window offered from the smoke host's reports. A shown menu
// takes the next click to close itself: Escape must have closed it before the next right-click.
async function menuChecks(suite, host) {
  const { record, resultsDir } = suite;
  const targets = JSON.parse(lastSmokeLine(host, 'menu-targets '));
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
    if (offered[context].actions.length === 0) continue;
    await waitFor(`the ${context} menu on the screen`, menuShown);
    if (context === 'editable') {
      fs.mkdirSync(resultsDir, { recursive: true });
      execFileSync('import', ['-window', 'root', path.join(resultsDir, 'desktop-smoke-menu.png')]);
    }
    xdotool('key', 'Escape');
    await waitFor(`the ${context} menu to close`, () => !menuShown());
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
function checkWindowIcon(suite) {
  const { record } = suite;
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

async function smokeHostChecks(suite, server) {
  const { record, resultsDir } = suite;
  const host = startProgram(suite, programProfile(suite, {}, 'smoke'), { binary: 'tervalo-smoke-host' });
  try {
    if (!(await host.untilLine(/\[SMOKE\] listening/))) {
      record('page-reports-through-js-log', false, `no "listening" line, ${host.describe()}`);
      return;
    }
    const log = host.log();
    const created = log.indexOf('[SYSTEM] Window created');
    const ready = log.indexOf('[SMOKE] ready');
    record('page-reports-through-js-log', created >= 0 && ready > created,
      'the page\'s js_log line follows "[SYSTEM] Window created"');

    const frame = `http://127.0.0.1:${server.address().port}/frame.html`;
    host.child.stdin.write(`${JSON.stringify({ type: 'smoke_frame', account_id: 'smoke', mailbox: 'INBOX', count: 1, frame })}\n`);
    const done = await host.untilLine(/\[SMOKE\] done/);
    const finalLog = host.log();
    for (const name of PAGE_CHECKS) {
      const line = finalLog.split('\n').find((l) => l.includes(`[SMOKE] check ${name} `));
      if (!line) record(name, false, done ? 'not reported' : `page did not finish, ${host.describe()}`);
      else record(name, line.includes(`check ${name} ok`), line.split(`check ${name} `)[1]);
    }
    record('refused-callers-wrote-nothing', !finalLog.includes('BREACH'), 'no log line from a refused caller');
    if (done) await menuChecks(suite, host);
    checkWindowIcon(suite);
    fs.mkdirSync(resultsDir, { recursive: true });
    execFileSync('import', ['-window', 'root', path.join(resultsDir, 'desktop-smoke.png')]);
    record('screenshot', fs.existsSync(path.join(resultsDir, 'desktop-smoke.png')), 'desktop-smoke.png');
  } finally {
    await host.stop();
  }
}

// The program itself: its first log line and its window.
async function programChecks(suite) {
  const { record } = suite;
  const binary = path.join(suite.buildDir, 'tervalo');
  if (!fs.existsSync(binary)) return record('program-first-log-line', false, `${binary} is missing`);
  const program = startProgram(suite, programProfile(suite));
  try {
    const created = Boolean(await program.untilLine(/\[SYSTEM\] Window created/));
    const first = program.log().split('\n')[0];
    record('program-first-log-line',
      /^\[\d{2}:\d{2}:\d{2}\.\d{3}\] \[SYSTEM\] tervalo-all Desktop starting$/.test(first), first);
    record('program-window-created', created, created ? 'Window created' : program.describe());
  } finally {
    await program.stop();
  }
}

await runSuite('desktop-smoke', async (suite) => {
  const server = await startRemoteServer();
  try {
    await smokeHostChecks(suite, server);
    await programChecks(suite);
  } finally {
    server.close();
  }
});
