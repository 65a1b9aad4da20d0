// Times the engine module on a large mailbox under Node: parseEmailSummaries of 10,000 folder
// report items, and buildThreads of 10,000 and 20,000 summaries (with a subject that recurs
// every day among them) beside a plain TypeScript implementation of the same thread rules
// (threads_reference.ts, compiled with the web application's TypeScript). Both thread answers
// must be equal byte for byte. Prints the best of several rounds, the module's speed-up over
// the TypeScript version, and how the module's time grows from 10,000 to 20,000 messages.
//
// usage: node bench/engine_mail/run.mjs [ENGINE_DIR]
//   ENGINE_DIR defaults to $TERVALO_ENGINE_DIR or build/engine-wasm.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';
import os from 'node:os';
import v8 from 'node:v8';
import vm from 'node:vm';

const engineDir = resolve(process.argv[2] ?? process.env.TERVALO_ENGINE_DIR ?? 'build/engine-wasm');
const here = new URL('.', import.meta.url).pathname;
// Best of many rounds, the two implementations taking turns (in alternating order), so that a
// busy machine slows both alike and the best round of each is close to an idle machine's.
const rounds = 15;
// Each timed run starts from a collected heap, so that neither side pays for the other's garbage.
v8.setFlagsFromString('--expose-gc');
const collectGarbage = vm.runInNewContext('gc');
const load = () => os.loadavg().map((n) => n.toFixed(2)).join(' ');

async function loadReference() {
  const require = createRequire(join(here, '../../WebContent/package.json'));
  const ts = require('typescript');
  const source = readFileSync(join(here, 'threads_reference.ts'), 'utf8');
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  });
  return import('data:text/javascript;base64,' + Buffer.from(outputText).toString('base64'));
}

function best(...runs) {
  const fastest = runs.map(() => Infinity);
  const results = runs.map((run) => run());
  const order = runs.map((_, k) => k);
  for (let i = 0; i < rounds; i++) {
    for (const k of i % 2 === 0 ? order : [...order].reverse()) {
      collectGarbage();
      const start = performance.now();
      results[k] = runs[k]();
      fastest[k] = Math.min(fastest[k], performance.now() - start);
    }
  }
  return runs.map((_, k) => ({ ms: fastest[k], result: results[k] }));
}

const pad = (n) => String(n).padStart(2, '0');
const DAY = 86400000;
const START = Date.UTC(2024, 0, 1, 8, 0, 0);
const iso = (ms) => {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}T${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;
};
const compact = (ms) => iso(ms).replaceAll('-', '').replaceAll(':', '');
const PEOPLE = Array.from({ length: 300 }, (_, i) => [`Person ${i}${i % 7 === 0 ? ', Jr.' : ''}`, `person${i}@example.org`]);
const FOLDERS = ['INBOX', 'Sent', 'Archive', 'Projects/Alpha'];
const PREFIX = ['', 'Re: ', 'RE: Re: ', 'Fwd: ', 'AW: ', 'Sv: '];

// Message i of a mailbox spanning about two years: one in 25 is the daily report, the others
// belong to about 2,000 topics, each of which recurs now and then, some after long pauses.
function message(i) {
  const daily = i % 25 === 0;
  const topic = (i * 7919) % 2003;
  const date = daily ? START + Math.floor(i / 25) * DAY : START + ((i * 104729) % (730 * DAY / 1000)) * 1000;
  const [name, address] = PEOPLE[(i * 31) % PEOPLE.length];
  return {
    i, daily, date, name, address,
    subject: daily ? 'Daily report' : `${PREFIX[i % PREFIX.length]}Topic ${topic} — Übersicht`,
    folder: FOLDERS[i % FOLDERS.length], read: i % 3 !== 0, attachment: i % 11 === 0,
  };
}

function summary(m) {
  const from = `${m.name.includes(',') ? `"${m.name}"` : m.name} <${m.address}>`;
  const flags = [...(m.read ? ['Seen'] : []), ...(m.attachment ? ['$HasAttachment'] : [])];
  return {
    uid: String(1000 + m.i), folder: m.folder, from, to: 'me@example.org', toList: ['me@example.org'],
    subject: m.subject, date: iso(m.date), size: 2000 + m.i, flags, hasAttachment: m.attachment, read: m.read, flagged: false,
  };
}

function folderReport(m) {
  return {
    _tagName: 'folderReport',
    _children: [
      { _tagName: 'E-From', _text: m.address, realName: m.name },
      { _tagName: 'E-To', _text: 'me@example.org' },
      { _tagName: 'E-Cc', _text: `cc${m.i % 50}@example.org`, realName: `Copy ${m.i % 50}` },
      { _tagName: 'Subject', _text: m.subject },
      { _tagName: 'INTERNALDATE', _text: compact(m.date) },
      { _tagName: 'SIZE', _text: String(2000 + m.i) },
      { _tagName: 'FLAGS', _text: `(${m.read ? 'Seen' : ''}${m.attachment ? ', $HasAttachment' : ''})` },
      { _tagName: 'Content-Type', _text: m.attachment ? 'multipart/mixed' : 'text/plain' },
    ],
    UID: String(1000 + m.i),
  };
}

const url = pathToFileURL(join(engineDir, 'tervalo_engine.js'));
const engine = await import(url.href);
engine.initSync(readFileSync(join(engineDir, 'tervalo_engine_bg.wasm')));
const reference = await loadReference();

console.log(`load average at the start: ${load()}`);
const messages = Array.from({ length: 20000 }, (_, i) => message(i));

const reportText = JSON.stringify(messages.slice(0, 10000).map(folderReport));
const [parsed] = best(() => engine.parseEmailSummaries(reportText, 'INBOX'));
const parsedCount = JSON.parse(parsed.result).length;
if (parsedCount !== 10000) throw new Error(`parseEmailSummaries gave ${parsedCount} summaries`);
console.log(`parseEmailSummaries, 10,000 items (${(reportText.length / 1e6).toFixed(1)} MB): ${parsed.ms.toFixed(1)} ms` +
  ` (${((parsed.ms * 1000) / 10000).toFixed(2)} µs per item)`);

const times = {};
for (const count of [10000, 20000]) {
  const text = JSON.stringify(messages.slice(0, count).map(summary));
  const [wasm, ts] = best(() => engine.buildThreads(text), () => reference.buildThreads(text));
  if (wasm.result !== ts.result) throw new Error(`the two thread answers differ for ${count} messages`);
  const threads = JSON.parse(wasm.result);
  const daily = threads.filter((t) => t.normalizedSubject === 'daily report');
  times[count] = wasm.ms;
  console.log(`buildThreads, ${count} messages → ${threads.length} threads (daily report: ${daily.length} thread of ` +
    `${daily.reduce((n, t) => n + t.totalCount, 0)} messages): engine ${wasm.ms.toFixed(1)} ms, TypeScript ` +
    `${ts.ms.toFixed(1)} ms, engine ${(ts.ms / wasm.ms).toFixed(2)} × faster (target >= 2.50)`);
}
console.log(`buildThreads growth from 10,000 to 20,000 messages: × ${(times[20000] / times[10000]).toFixed(2)} (linear is × 2)`);
console.log(`load average at the end: ${load()}`);
