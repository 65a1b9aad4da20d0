#!/usr/bin/env node
// Start-up benchmark: the program against a bare WebKitGTK window of the same size that loads
// the same page, side by side in one run. For each it measures, from exec:
//   - the time until the window exists ("Window created" in the program's log, "window" from the
//     bare window),
//   - the time until the page's load event,
//   - the resident memory of the process and its web processes, 2 s after the load,
// and prints medians and the ratios program / bare window. Target: both ratios at most 1.2.
// The program here is build/tervalo-bench-host: src/main.cpp and the same window code as
// build/tervalo, with the page made to report its load event (make_bench_page.mjs).
// Usage (inside an X server; run-startup-bench.sh provides one): node run.mjs BUILD_DIR [ROUNDS]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const buildDir = path.resolve(process.argv[2] ?? 'build');
const rounds = Number(process.argv[3] ?? 5);
const TIMEOUT_MS = 120_000;
const SETTLE_MS = 2000;
const TARGET = 1.2;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

execFileSync('cmake', ['--build', buildDir, '--target', 'tervalo-bench-host', 'bench_startup_bare'], { stdio: 'inherit' });
const benchPage = path.join(buildDir, 'src/shell/bench-page');

// Milliseconds since the epoch of a log line's local time of day ("[HH:MM:SS.mmm] ...").
function logLineTime(line, dayStart) {
  const match = /^\[(\d{2}):(\d{2}):(\d{2})\.(\d{3})\]/.exec(line);
  if (!match) return null;
  const [, h, m, s, ms] = match.map(Number);
  return dayStart + ((h * 60 + m) * 60 + s) * 1000 + ms;
}

// Resident memory of a process and all its descendants, in KiB.
function treeRssKib(pid) {
  let total = 0;
  const visit = (id) => {
    try {
      const status = fs.readFileSync(`/proc/${id}/status`, 'utf8');
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
      for (const task of fs.readdirSync(`/proc/${id}/task`)) {
        const children = fs.readFileSync(`/proc/${id}/task/${task}/children`, 'utf8').trim();
        for (const child of children ? children.split(/\s+/) : []) visit(child);
      }
    } catch {
      // the process ended meanwhile
    }
  };
  visit(pid);
  return total;
}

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

async function stop(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM');
    await new Promise((resolve) => child.once('exit', resolve));
  }
}

async function measureProgram() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tervalo-bench-'));
  fs.mkdirSync(path.join(root, 'data'));
  const now = new Date();
  const dayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const logFile = path.join(root, 'tervalo-all.log');
  const started = Date.now();
  const child = spawn(path.join(buildDir, 'tervalo-bench-host'), [], {
    env: { ...process.env, TMPDIR: root, XDG_DATA_HOME: path.join(root, 'data') }, stdio: 'ignore',
  });
  const lineTime = (marker) => () => {
    const log = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
    const line = log.split('\n').find((l) => l.includes(marker));
    return line ? logLineTime(line, dayStart) : null;
  };
  try {
    const window = await waitFor(lineTime('[SYSTEM] Window created'), child);
    const load = await waitFor(lineTime('[BENCH] load'), child);
    await sleep(SETTLE_MS);
    return { window: window - started, load: load - started, rss: treeRssKib(child.pid) };
  } finally {
    await stop(child);
    fs.rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

async function measureBare() {
  const started = Date.now();
  const child = spawn(path.join(buildDir, 'bench_startup_bare'), [benchPage], { stdio: ['ignore', 'pipe', 'ignore'] });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  const printed = (what) => () => {
    const match = new RegExp(`^${what} ([\\d.]+)$`, 'm').exec(output);
    return match ? Number(match[1]) : null;
  };
  try {
    const window = await waitFor(printed('window'), child);
    const load = await waitFor(printed('load'), child);
    await sleep(SETTLE_MS);
    return { window: window - started, load: load - started, rss: treeRssKib(child.pid) };
  } finally {
    await stop(child);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const program = [];
const bare = [];
// One warm-up of each fills the system's caches (fonts, shaders) for both alike.
await measureProgram();
await measureBare();
for (let round = 0; round < rounds; round++) {
  program.push(await measureProgram());
  bare.push(await measureBare());
  console.log(`round ${round + 1}: program ${JSON.stringify(program.at(-1))}, bare ${JSON.stringify(bare.at(-1))}`);
}

const rows = [
  ['exec -> window (ms)', 'window'],
  ['exec -> load event (ms)', 'load'],
  ['resident memory after load (MiB)', 'rss'],
];
console.log(`\nmedians of ${rounds} rounds      program     bare   ratio`);
let withinTarget = true;
for (const [label, key] of rows) {
  const scale = key === 'rss' ? 1 / 1024 : 1;
  const p = median(program.map((r) => r[key])) * scale;
  const b = median(bare.map((r) => r[key])) * scale;
  const ratio = p / b;
  if (ratio > TARGET) withinTarget = false;
  console.log(`${label.padEnd(34)} ${p.toFixed(1).padStart(8)} ${b.toFixed(1).padStart(8)} ${ratio.toFixed(2).padStart(7)}`);
}
console.log(`target: start-up (window and load) and memory at most ${TARGET} x the bare window: ${withinTarget ? 'met' : 'NOT met'}`);
