#!/usr/bin/env node
// Start-up benchmark: what a user waits for. The program (build/tervalo) against a bare
// WebKitGTK window of the same size that loads the same page, and Thunderbird when it is
// installed, side by side in one run, alternating, each cold (empty profile, caches and shader
// cache) and warm (the folders of an earlier start kept). For each start it measures, from exec:
//   - the time until the window exists ("Window created" in the program's log, "window" from the
//     bare window, a visible Thunderbird window),
//   - the time until the page is painted: the program's login form (the page logs "Login form
//     painted" once the frame that shows the form has been drawn), the bare window's page (the
//     frame after its load event),
//   - the proportional set size (PSS) of the process and all its descendants (the web and
//     network processes), 2 s after the paint.
// Targets, cold and warm: the login form painted within 1.3 x the bare window's page, and before
// Thunderbird shows its window.
// Usage (inside an X server; run-startup-bench.sh provides one): node run.mjs BUILD_DIR [ROUNDS]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const buildDir = path.resolve(process.argv[2] ?? 'build');
const rounds = Number(process.argv[3] ?? 5);
const TIMEOUT_MS = 120_000;
const SETTLE_MS = 2000;
const PAINT_TARGET = 1.3;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

execFileSync('cmake', ['--build', buildDir, '--target', 'tervalo', 'bench_startup_bare', 'bench_startup_page'], {
  stdio: 'inherit',
});
const benchPage = path.join(buildDir, 'src/shell/bench-page');

function installedProgram(name) {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim() || null;
  } catch {
    return null;
  }
}
const thunderbird = installedProgram('thunderbird');

// A profile root: every folder a program or WebKit writes to (data, caches with the shader
// cache, configuration, runtime files with the program's log, temporary files).
function makeRoot() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tervalo-bench-'));
  for (const folder of ['home', 'data', 'cache', 'config', 'runtime', 'tmp']) {
    fs.mkdirSync(path.join(root, folder), { mode: 0o700 });
  }
  return root;
}

function rootEnv(root) {
  return {
    ...process.env,
    HOME: path.join(root, 'home'),
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_RUNTIME_DIR: path.join(root, 'runtime'),
    TMPDIR: path.join(root, 'tmp'),
  };
}

// The ids of a process and all its descendants that are still there.
function processTree(pid) {
  const ids = [];
  const visit = (id) => {
    try {
      for (const task of fs.readdirSync(`/proc/${id}/task`)) {
        const children = fs.readFileSync(`/proc/${id}/task/${task}/children`, 'utf8').trim();
        for (const child of children ? children.split(/\s+/) : []) visit(Number(child));
      }
      ids.push(id);
    } catch {
      // the process ended meanwhile
    }
  };
  visit(pid);
  return ids;
}

// Proportional set size of a process tree, in KiB: shared pages count once over all sharers, so
// the web processes' share of the WebKit libraries is not counted twice.
function treePssKib(pid) {
  let total = 0;
  for (const id of processTree(pid)) {
    try {
      total += Number(/^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${id}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
    } catch {
      // the process ended meanwhile
    }
  }
  return total;
}

const alive = (id) => {
  try {
    process.kill(id, 0);
    return true;
  } catch {
    return false;
  }
};

async function waitFor(test, child) {
  const deadline = Date.now() + TIMEOUT_MS;
  while (Date.now() < deadline) {
    const value = test();
    if (value !== null) return value;
    if (child.exitCode !== null || child.signalCode !== null) throw new Error('the program ended early');
    await sleep(5);
  }
  throw new Error('timed out');
}

// Ends the program and waits until every process of its tree has gone: WebKit's web and network
// processes keep writing into the profile for a moment after the window closes, and the
// profile's folders are removed or reused only then.
async function stop(child) {
  const tree = processTree(child.pid);
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
  }
  const deadline = Date.now() + TIMEOUT_MS;
  while (tree.some(alive)) {
    if (Date.now() > deadline) {
      for (const id of tree.filter(alive)) process.kill(id, 'SIGKILL');
    }
    await sleep(20);
  }
}

// Milliseconds since the epoch of a log line's local time of day ("[HH:MM:SS.mmm] ...").
function logLineTime(line, dayStart) {
  const match = /^\[(\d{2}):(\d{2}):(\d{2})\.(\d{3})\]/.exec(line);
  if (!match) return null;
  const [, h, m, s, ms] = match.map(Number);
  return dayStart + ((h * 60 + m) * 60 + s) * 1000 + ms;
}

async function measureProgram(root) {
  const now = new Date();
  const dayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const logFile = path.join(root, 'runtime', 'tervalo', 'tervalo-all.log');
  // A warm root still holds the last start's log; its lines must not be taken for this start's.
  fs.rmSync(logFile, { force: true });
  const started = Date.now();
  const child = spawn(path.join(buildDir, 'tervalo'), [], { env: rootEnv(root), stdio: 'ignore' });
  const lineTime = (marker) => () => {
    const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
    const line = log.split('\n').find((l) => l.includes(marker));
    return line ? logLineTime(line, dayStart) : null;
  };
  try {
    const window = await waitFor(lineTime('[SYSTEM] Window created'), child);
    const painted = await waitFor(lineTime('[INFO] Login form painted'), child);
    await sleep(SETTLE_MS);
    return { window: window - started, painted: painted - started, pss: treePssKib(child.pid) };
  } finally {
    await stop(child);
  }
}

async function measureBare(root) {
  const started = Date.now();
  const child = spawn(path.join(buildDir, 'bench_startup_bare'), [benchPage], {
    env: rootEnv(root),
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  const printed = (what) => () => {
    const match = new RegExp(`^${what} ([\\d.]+)$`, 'm').exec(output);
    return match ? Number(match[1]) : null;
  };
  try {
    const window = await waitFor(printed('window'), child);
    const painted = await waitFor(printed('painted'), child);
    await sleep(SETTLE_MS);
    return { window: window - started, painted: painted - started, pss: treePssKib(child.pid) };
  } finally {
    await stop(child);
  }
}

// Thunderbird shows no page we can time; its window appearing is the yardstick.
async function measureThunderbird(root) {
  const profile = path.join(root, 'home', 'thunderbird-profile');
  fs.mkdirSync(profile, { recursive: true });
  const started = Date.now();
  const child = spawn(thunderbird, ['--no-remote', '--profile', profile], { env: rootEnv(root), stdio: 'ignore' });
  const visibleWindow = () => {
    try {
      execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(child.pid)], { stdio: 'ignore' });
      return Date.now();
    } catch {
      return null;
    }
  };
  try {
    const window = await waitFor(visibleWindow, child);
    await sleep(SETTLE_MS);
    return { window: window - started, painted: null, pss: treePssKib(child.pid) };
  } finally {
    await stop(child);
  }
}

const contenders = [
  { name: 'program', measure: measureProgram },
  { name: 'bare', measure: measureBare },
  ...(thunderbird ? [{ name: 'thunderbird', measure: measureThunderbird }] : []),
];
if (!thunderbird) console.log('Thunderbird is not installed: it is left out of the comparison');

// Warm starts reuse one root per contender, filled by one start that is not counted.
const warmRoots = new Map();
for (const { name, measure } of contenders) {
  warmRoots.set(name, makeRoot());
  await measure(warmRoots.get(name));
}

const results = { cold: new Map(), warm: new Map() };
for (let round = 0; round < rounds; round++) {
  const line = [];
  for (const mode of ['cold', 'warm']) {
    for (const { name, measure } of contenders) {
      const root = mode === 'cold' ? makeRoot() : warmRoots.get(name);
      try {
        const result = await measure(root);
        if (!results[mode].has(name)) results[mode].set(name, []);
        results[mode].get(name).push(result);
        line.push(`${mode} ${name} ${JSON.stringify(result)}`);
      } finally {
        if (mode === 'cold') fs.rmSync(root, { recursive: true, force: true });
      }
    }
  }
  console.log(`round ${round + 1}: ${line.join(', ')}`);
}
for (const root of warmRoots.values()) fs.rmSync(root, { recursive: true, force: true });

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const medianOf = (mode, name, key) => {
  const values = (results[mode].get(name) ?? []).map((r) => r[key]).filter((v) => v !== null);
  return values.length ? median(values) : null;
};
const shown = (value, digits = 0) => (value === null ? '-' : value.toFixed(digits)).padStart(11);

let withinTarget = true;
for (const mode of ['cold', 'warm']) {
  console.log(`\n${mode}: medians of ${rounds} rounds     ${contenders.map((c) => c.name.padStart(11)).join('')}   program/bare`);
  for (const [label, key, scale, digits] of [
    ['exec -> window (ms)', 'window', 1, 0],
    ['exec -> page painted (ms)', 'painted', 1, 0],
    ['PSS of all processes (MiB)', 'pss', 1 / 1024, 1],
  ]) {
    const values = contenders.map(({ name }) => {
      const value = medianOf(mode, name, key);
      return value === null ? null : value * scale;
    });
    const ratio = values[0] / values[1];
    console.log(`${label.padEnd(34)} ${values.map((v) => shown(v, digits)).join('')} ${ratio.toFixed(2).padStart(14)}`);
  }
  const painted = medianOf(mode, 'program', 'painted');
  const paintRatio = painted / medianOf(mode, 'bare', 'painted');
  const paintMet = paintRatio <= PAINT_TARGET;
  console.log(`target: login form painted within ${PAINT_TARGET} x the bare window's page: ${paintRatio.toFixed(2)} ${paintMet ? 'met' : 'NOT met'}`);
  withinTarget &&= paintMet;
  if (thunderbird) {
    const thunderbirdWindow = medianOf(mode, 'thunderbird', 'window');
    const beforeMet = painted < thunderbirdWindow;
    console.log(`target: login form painted before Thunderbird's window (${thunderbirdWindow.toFixed(0)} ms): ${beforeMet ? 'met' : 'NOT met'}`);
    withinTarget &&= beforeMet;
  }
}
console.log(`\nstart-up targets: ${withinTarget ? 'met' : 'NOT met'}`);
