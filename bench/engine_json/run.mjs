// Parses and re-serialises a 50 MB JSON document of element records inside the engine module
// (findNode on the root's own tag reads the whole tree and writes it back) beside V8's
// JSON.parse + JSON.stringify of the same text in the same run, taking turns. Prints both
// times, their ratio and the module's memory high-water mark against the text size, for a
// document with non-ASCII text and for a pure ASCII one. Each document gets a fresh module
// instance.
//
// usage: node bench/engine_json/run.mjs [ENGINE_DIR] [MEGABYTES]
//   ENGINE_DIR defaults to $TERVALO_ENGINE_DIR or build/engine-wasm; MEGABYTES to 50.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { performance } from 'node:perf_hooks';
import os from 'node:os';
import v8 from 'node:v8';
import vm from 'node:vm';

const engineDir = resolve(process.argv[2] ?? process.env.TERVALO_ENGINE_DIR ?? 'build/engine-wasm');
const targetBytes = Number(process.argv[3] ?? 50) * 1024 * 1024;
const rounds = 4;
// Each timed run starts from a collected heap, so that neither side pays for the other's garbage.
v8.setFlagsFromString('--expose-gc');
const collectGarbage = vm.runInNewContext('gc');

// A folder report as the protocol client delivers it: keys already in the engine's order
// ("_tagName", "_text", "_children", then attributes by key), so the engine's answer must be
// byte for byte the input.
function elementRecord(i, ascii) {
  const subject = ascii ? `Quarterly report ${i} - overview & figures "final"` : `Quarterly report ${i} — Übersicht & Zahlen "final"`;
  return {
    _tagName: 'folderReport',
    _children: [
      { _tagName: 'Subject', _text: subject },
      { _tagName: 'From', _text: `Sender ${i % 97} <sender${i % 97}@example.org>` },
      { _tagName: 'INTERNALDATE', _text: '20260118T201547', localTime: '2026-01-18T21:15:47' },
      { _tagName: 'SIZE', _text: String(1000 + (i % 50000)) },
      { _tagName: 'FLAGS', _text: i % 3 ? '\\Seen' : '\\Seen \\Flagged' },
    ],
    UID: String(100000 + i),
    mode: 'added',
    score: (i % 7) / 8 + 0.5,
    size: 2048 + i,
    unread: i % 2 === 0,
  };
}

function buildDocument(ascii) {
  const children = [];
  let bytes = 0;
  for (let i = 0; bytes < targetBytes; i++) {
    const record = elementRecord(i, ascii);
    children.push(record);
    bytes += JSON.stringify(record).length + 1;
  }
  return JSON.stringify({ _tagName: 'folderReportList', _children: children, count: children.length });
}

// Best of several rounds, the two sides taking turns (in alternating order), so that a busy
// machine slows both alike.
function best(...runs) {
  const fastest = runs.map(() => Infinity);
  const results = runs.map(() => undefined);
  const order = runs.map((_, k) => k);
  for (let i = 0; i < rounds; i++) {
    for (const k of i % 2 === 0 ? order : [...order].reverse()) {
      results[k] = undefined;
      collectGarbage();
      const start = performance.now();
      results[k] = runs[k]();
      fastest[k] = Math.min(fastest[k], performance.now() - start);
    }
  }
  return runs.map((_, k) => ({ ms: fastest[k], result: results[k] }));
}

const mb = (n) => (n / 1024 / 1024).toFixed(1);
const moduleBytes = readFileSync(join(engineDir, 'tervalo_engine_bg.wasm'));

for (const ascii of [false, true]) {
  const url = pathToFileURL(join(engineDir, 'tervalo_engine.js'));
  url.searchParams.set('document', ascii ? 'ascii' : 'mixed');
  const glue = await import(url.href);
  const exports = glue.initSync(moduleBytes);

  const text = buildDocument(ascii);
  const textBytes = Buffer.byteLength(text);
  const [engine, plain] = best(() => glue.findNode(text, 'folderReportList'), () => JSON.stringify(JSON.parse(text)));
  if (engine.result !== text) throw new Error('the engine did not write the document back unchanged');
  if (plain.result !== text) throw new Error('V8 did not write the document back unchanged');

  const memory = exports.memory.buffer.byteLength;
  console.log(`${ascii ? 'ASCII' : 'non-ASCII'} document: ${mb(textBytes)} MB of element records (load average ${os.loadavg().map((n) => n.toFixed(2)).join(' ')})`);
  console.log(`  engine (wasm) parse + write: ${engine.ms.toFixed(0)} ms`);
  console.log(`  V8 JSON.parse + JSON.stringify: ${plain.ms.toFixed(0)} ms`);
  console.log(`  ratio engine / V8: ${(engine.ms / plain.ms).toFixed(2)} (target <= 1.70)`);
  console.log(`  module memory high-water: ${mb(memory)} MB = ${(memory / textBytes).toFixed(2)} x text (target <= 3.00)`);
}
