#!/usr/bin/env node
// Copies the built web application into a folder of its own and makes its page report the load
// event: through the program's bridge (js_log with the level "BENCH") in the program, or to the
// message handler "bench" in the bare window. Both then load this same page.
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
  const bridge = window.__TERVALO__;
  if (bridge) bridge.invoke('js_log', { level: 'BENCH', msg: 'load' });
  else window.webkit.messageHandlers.bench.postMessage('load');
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
