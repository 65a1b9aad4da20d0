#!/usr/bin/env node
// Copies the built web application into a folder of its own for the bare window of the start-up
// benchmark, its page made to report to the message handler "bench" once the first frame after
// its load event is painted (the task after that frame's animation callbacks).
// Usage: node make_bench_page.mjs --from WebContent/dist --to OUT
import fs from 'node:fs';
import path from 'node:path';

const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, value, i, all) =>
  (i % 2 === 0 ? [...pairs, [value.replace(/^--/, ''), all[i + 1]]] : pairs), []));
if (!args.from || !args.to) {
  console.error('usage: make_bench_page.mjs --from DIST --to OUT');
  process.exit(2);
}

const reporter = `<script>addEventListener('load', () => {
  requestAnimationFrame(() => setTimeout(() => window.webkit.messageHandlers.bench.postMessage('painted'), 0));
});</script>`;

fs.rmSync(args.to, { recursive: true, force: true });
fs.cpSync(args.from, args.to, { recursive: true });
const page = path.join(args.to, 'index.html');
const html = fs.readFileSync(page, 'utf8');
if (!/<head[^>]*>/i.test(html)) {
  console.error(`${page} has no <head>`);
  process.exit(1);
}
fs.writeFileSync(page, html.replace(/<head[^>]*>/i, (head) => `${head}\n${reporter}`));
