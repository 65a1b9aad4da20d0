// Times the engine module's htmlToText under Node on an ordinary document and on a hostile one,
// each of 1 MB and of 10 MB. The hostile one is text full of "<" that no ">" closes, which once
// cost the square of its size. Prints the best of several rounds (processor time of the process,
// which a busy machine's other programs do not add to) and how the time grows from 1 MB to
// 10 MB; a conversion that reads each byte a bounded number of times grows about tenfold.
// Exits with 1 when a growth passes 12.
//
// usage: node bench/conversion/engine_html_to_text.mjs [ENGINE_DIR]
//   ENGINE_DIR defaults to $TERVALO_ENGINE_DIR or build/engine-wasm.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import os from 'node:os';
import v8 from 'node:v8';
import vm from 'node:vm';

const engineDir = resolve(process.argv[2] ?? process.env.TERVALO_ENGINE_DIR ?? 'build/engine-wasm');
const MEGABYTE = 1 << 20;
const rounds = 10;
const linearGrowthLimit = 12;
// Each timed run starts from a collected heap, so that no run pays for another's garbage.
v8.setFlagsFromString('--expose-gc');
const collectGarbage = vm.runInNewContext('gc');
const load = () => os.loadavg().map((n) => n.toFixed(2)).join(' ');

function fill(bytes, head, piece) {
  const pieces = [head];
  let size = head.length;
  for (let i = 0; size < bytes; i++) {
    const text = piece(i);
    pieces.push(text);
    size += text.length;
  }
  return pieces.join('');
}

// A newsletter: items with headings, links, a small table, line breaks and entities.
const ordinary = (bytes) =>
  fill(bytes, '<html><body>\n', (i) =>
    `<div class="item"><h2>Quarterly report ${i} &amp; outlook</h2><p>Revenue grew by 12&nbsp;% - see ` +
    `<a href="https://example.org/r?id=${i}&amp;s=2">the figures</a>.</p><ul><li>North: 1 204</li>` +
    `<li>South: &lt; 900</li></ul><br></div>\n`);

// A plain-text body sent as HTML, comparing figures: after its first line no ">" follows.
const hostile = (bytes) =>
  fill(bytes, '<p>Offers</p>\n', (i) => `Price ${i} < 5 &amp; size < 10, `);

function cpuMilliseconds() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

function timed(engine, html) {
  collectGarbage();
  const start = cpuMilliseconds();
  const text = engine.htmlToText(html);
  return { ms: cpuMilliseconds() - start, textLength: text.length };
}

const url = pathToFileURL(join(engineDir, 'tervalo_engine.js'));
const engine = await import(url.href);
engine.initSync(readFileSync(join(engineDir, 'tervalo_engine_bg.wasm')));

console.log(`load before: ${load()}`);
let linear = true;
for (const [kind, make] of [['ordinary', ordinary], ['hostile', hostile]]) {
  const documents = [make(MEGABYTE), make(10 * MEGABYTE)];
  // The two sizes take turns, so that a busy spell of the machine slows both alike; the best
  // round of each counts.
  const best = documents.map((html) => timed(engine, html));
  for (let round = 0; round < rounds; round++) {
    documents.forEach((html, k) => {
      const run = timed(engine, html);
      if (run.ms < best[k].ms) best[k] = run;
    });
  }
  best.forEach(({ ms, textLength }, k) =>
    console.log(`htmlToText, ${kind}, ${k === 0 ? ' 1' : '10'} MB: ${ms.toFixed(1).padStart(8)} ms of processor time ` +
      `(${textLength} characters of text)`));
  const growth = best[1].ms / best[0].ms;
  linear &&= growth <= linearGrowthLimit;
  console.log(`htmlToText, ${kind}, growth from 1 MB to 10 MB: x ${growth.toFixed(2)} (linear is x 10, limit ${linearGrowthLimit})`);
}
console.log(`load after: ${load()}`);
process.exitCode = linear ? 0 : 1;
