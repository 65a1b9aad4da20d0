// The offline mail cache at desktop size inside the engine module: a generated cache file of
// 100,000 entries (about 1 KB each) is loaded and exported, and searched for a text, for unread
// messages and for a label (page of 50), beside V8's JSON.parse/JSON.stringify of the same text
// and a plain filter-sort-slice over the parsed entries in the same run. Prints the times, their
// ratios against the targets, and the module's memory against the file size.
//
// usage: node bench/engine_cache/run.mjs [ENGINE_DIR] [ENTRIES]
//   ENGINE_DIR defaults to $TERVALO_ENGINE_DIR or build/engine-wasm; ENTRIES to 100000.
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import os from 'node:os';

const engineDir = resolve(process.argv[2] ?? process.env.TERVALO_ENGINE_DIR ?? 'build/engine-wasm');
const entryCount = Number(process.argv[3] ?? 100000);
const rounds = Number(process.env.ROUNDS ?? 7);
const pageSize = 50;

const words = ['report', 'budget', 'meeting', 'invoice', 'travel', 'review', 'draft', 'launch', 'Übersicht', 'plan'];

function entry(i) {
  const folder = i % 5 === 0 ? 'Sent' : 'INBOX';
  const sender = `sender${i % 997}@example.org`;
  const flags = [];
  if (i % 3) flags.push('Seen');
  if (i % 11 === 0) flags.push('Flagged');
  if (i % 13 === 0) flags.push(`$Label${i % 4}`);
  const subject = `${words[i % words.length]} ${words[(i * 7) % words.length]} number ${i}`;
  return {
    id: `${folder}:${i}`, folder, uid: String(i), username: 'alice',
    from: `Sender ${i % 997} <${sender}>`, fromEmail: sender,
    to: `Alice <alice@example.org>, team${i % 31}@example.org`, toEmails: ['alice@example.org', `team${i % 31}@example.org`],
    cc: i % 4 ? '' : 'carol@example.org', ccEmails: i % 4 ? [] : ['carol@example.org'],
    replyTo: '', subject, subjectLower: subject.toLowerCase(),
    date: 1700000000000 + ((i * 7919) % 100000) * 60000, dateStr: '2026-01-18T20:15:47',
    size: 1000 + (i % 50000), flags, read: flags.includes('Seen'), flagged: flags.includes('Flagged'),
    answered: false, forwarded: false, draft: false, junk: false, deleted: false,
    labels: flags.filter((f) => f.startsWith('$Label')), priority: 'normal', color: '',
    hasAttachment: i % 9 === 0, messageId: `<${i}.${i % 13}@mail.example.org>`, references: '',
    contentType: 'multipart/alternative; boundary="----=_Part_1"', isCalendarEvent: false, isSigned: false,
    bodyText: `Hello, this is the body of message ${i} about the ${words[(i * 3) % words.length]} for the coming week.`,
    bodyIndexed: true, cachedAt: 1767225600000.5,
  };
}

function buildCacheText() {
  const folders = { INBOX: { emails: {}, meta: null }, Sent: { emails: {}, meta: null } };
  for (let i = 0; i < entryCount; i++) {
    const e = entry(i);
    folders[e.folder].emails[e.uid] = e;
  }
  return JSON.stringify({ version: 2, username: 'alice', folders, settings: {} });
}

// Median of the times, each round running both sides one after the other, in alternating order,
// so that the machine's load at any moment weighs on both alike.
function interleaved(engineRun, plainRun) {
  const engineTimes = [];
  const plainTimes = [];
  let engineResult;
  let plainResult;
  for (let round = 0; round < rounds; round++) {
    const runEngine = () => {
      const start = performance.now();
      engineResult = engineRun();
      engineTimes.push(performance.now() - start);
    };
    const runPlain = () => {
      const start = performance.now();
      plainResult = plainRun();
      plainTimes.push(performance.now() - start);
    };
    if (round % 2 === 0) {
      runEngine();
      runPlain();
    } else {
      runPlain();
      runEngine();
    }
  }
  return { engine: median(engineTimes), plain: median(plainTimes), engineResult, plainResult };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The web side's way without the engine: filter the parsed entries, sort newest first, slice.
function scan(all, keep) {
  const hits = all.filter(keep);
  hits.sort((a, b) => b.date - a.date);
  return { results: hits.slice(0, pageSize), total: hits.length };
}

const url = pathToFileURL(join(engineDir, 'tervalo_engine.js'));
const wasmBytes = readFileSync(join(engineDir, 'tervalo_engine_bg.wasm'));

// The cache file the page reads is always one the engine wrote, so the generated cache is put
// into that form (doubles with a point) by a module instance of its own, which leaves the
// measured instance's memory untouched.
async function engineWritten(generated) {
  const writer = await import(`${url.href}?writer`);
  writer.initSync(wasmBytes);
  if (!writer.cacheLoadFromJson(generated)) throw new Error('the engine did not load the generated cache');
  return writer.cacheExportJson();
}

const text = await engineWritten(buildCacheText());
const textBytes = Buffer.byteLength(text);
const megabytes = (bytes) => (bytes / 1048576).toFixed(1);
console.log(`cache file: ${entryCount} entries, ${megabytes(textBytes)} MB`);

const glue = await import(url.href);
const exports = glue.initSync(wasmBytes);

const loadAverage = () => os.loadavg().map((value) => value.toFixed(1)).join(' ');
console.log(`load average before: ${loadAverage()} (${os.cpus().length} cores), ${rounds} interleaved rounds, medians`);

// Each round loads into an empty slot, as the page does once after login; loading over a
// store would hold both while the new one is read.
const load = interleaved(
  () => {
    glue.cacheShutdown();
    return glue.cacheLoadFromJson(text);
  },
  () => JSON.parse(text),
);
if (load.engineResult !== true) throw new Error('the engine did not load the generated cache');
const parsed = load.plainResult;
const exported = interleaved(() => glue.cacheExportJson(), () => JSON.stringify(parsed));
if (JSON.parse(glue.cacheGetStats()).emailCount !== entryCount) throw new Error('the engine lost entries');
if (exported.engineResult.length !== text.length) throw new Error('the export differs in length from the file it loaded');

const all = Object.values(parsed.folders).flatMap((folder) => Object.values(folder.emails));
const searches = [
  ['text query', { query: 'budget', sortField: 'date', sortOrder: 'desc', limit: pageSize },
    (e) => e.subjectLower.includes('budget') || e.fromEmail.includes('budget') || e.from.toLowerCase().includes('budget') ||
      e.to.toLowerCase().includes('budget') || (e.bodyText !== undefined && e.bodyText.toLowerCase().includes('budget'))],
  ['unread', { filters: { read: false }, sortField: 'date', sortOrder: 'desc', limit: pageSize }, (e) => e.read === false],
  ['label', { filters: { labels: ['$Label1'] }, sortField: 'date', sortOrder: 'desc', limit: pageSize }, (e) => e.labels.includes('$Label1')],
];

const rows = [
  ['load', load.engine, 'JSON.parse', load.plain, 1.5],
  ['export', exported.engine, 'JSON.stringify', exported.plain, 1.5],
];
for (const [name, options, keep] of searches) {
  const search = interleaved(() => JSON.parse(glue.cacheSearch(JSON.stringify(options))), () => scan(all, keep));
  const found = search.engineResult;
  const scanned = search.plainResult;
  const sameUids = found.results.map((e) => e.uid).join() === scanned.results.map((e) => e.uid).join();
  if (found.total !== scanned.total || !sameUids) {
    throw new Error(`${name}: the engine found ${found.total}, the scan ${scanned.total}, pages ${sameUids ? 'alike' : 'differ'}`);
  }
  rows.push([`search ${name} (${found.total} hits)`, search.engine, 'TypeScript scan', search.plain, null]);
}

for (const [name, engineMs, against, otherMs, maxRatio] of rows) {
  const line = `${name.padEnd(32)} engine ${engineMs.toFixed(1).padStart(8)} ms  ${against} ${otherMs.toFixed(1).padStart(8)} ms`;
  if (maxRatio !== null) {
    const ratio = engineMs / otherMs;
    console.log(`${line}  ratio ${ratio.toFixed(2)} (target <= ${maxRatio}) ${ratio <= maxRatio ? 'met' : 'MISSED'}`);
  } else {
    const speedup = otherMs / engineMs;
    console.log(`${line}  ${speedup.toFixed(2)}x faster (target >= 3) ${speedup >= 3 ? 'met' : 'MISSED'}`);
  }
}
// The memory never shrinks, so its size now is the high-water mark of the whole run.
const memory = exports.memory.buffer.byteLength;
const memoryRatio = memory / textBytes;
console.log(`module memory high-water: ${megabytes(memory)} MB = ${memoryRatio.toFixed(2)} x file (target <= 2.00) ${memoryRatio <= 2 ? 'met' : 'MISSED'}`);

// Where the memory goes, in a module instance of its own: the glue's copy of the text argument
// (passed to an export that ignores it), then the loaded cache, then its export.
const probeGlue = await import(`${url.href}?probe`);
const probe = probeGlue.initSync(wasmBytes);
const probeMemory = () => `${megabytes(probe.memory.buffer.byteLength)} MB`;
probeGlue.cacheInit('probe');
const steps = [`start ${probeMemory()}`];
probeGlue.cacheGetFolderMeta(text);
steps.push(`text passed ${probeMemory()}`);
probeGlue.cacheLoadFromJson(text);
steps.push(`loaded ${probeMemory()}`);
probeGlue.cacheExportJson();
steps.push(`exported ${probeMemory()}`);
console.log(`memory of a fresh instance: ${steps.join(', ')}`);
console.log(`load average after: ${loadAverage()}`);
