// The calling convention of the glue: loading from every kind of source, one instance per
// page, text crossing the boundary as UTF-8, and the stack after a failed call.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { engineDir, importGlue, moduleBytes } from './engine_module.mjs';

const NON_WRAPPERS = new Set(['default', 'initEngineModule', 'initSync']);

test('the glue offers exactly the exports the module has, with their names', async () => {
  const glue = await importGlue('names');
  const exports = glue.initSync(moduleBytes());
  const support = new Set(['memory', '_initialize', 'tervalo_allocate', 'tervalo_reallocate', 'tervalo_release',
    'tervalo_stack_move', 'tervalo_widen_text']);
  const moduleNames = Object.keys(exports).filter((name) => !support.has(name)).sort();
  const wrapperNames = Object.keys(glue).filter((name) => !NON_WRAPPERS.has(name)).sort();
  assert.deepEqual(wrapperNames, moduleNames);
  const declarations = readFileSync(join(engineDir, 'tervalo_engine.d.ts'), 'utf8');
  for (const name of wrapperNames) assert.match(declarations, new RegExp(`export function ${name}\\(`));
});

test('a second initialisation answers the same exports', async () => {
  const glue = await importGlue('twice');
  const first = glue.initSync(moduleBytes());
  assert.equal(glue.initSync(moduleBytes()), first);
  assert.equal(await glue.default(moduleBytes()), first);
  assert.equal(await glue.initEngineModule(new WebAssembly.Module(moduleBytes())), first);
  assert.equal(glue.engineVersion(), '0.9.1');
});

test('concurrent initialisations share one instance', async () => {
  const glue = await importGlue('concurrent');
  const [a, b] = await Promise.all([glue.default(moduleBytes()), glue.default(moduleBytes())]);
  assert.equal(a, b);
});

for (const [name, source] of [
  ['bytes', () => moduleBytes()],
  ['a compiled module', () => new WebAssembly.Module(moduleBytes())],
  ['a response of type application/wasm (streamed)',
    () => new Response(moduleBytes(), { headers: { 'Content-Type': 'application/wasm' } })],
  ['a response of another type (compiled from the whole body)',
    () => new Response(moduleBytes(), { headers: { 'Content-Type': 'application/octet-stream' } })],
  ['a promise of bytes', () => Promise.resolve(moduleBytes())],
  ['a promise of a response', () => Promise.resolve(new Response(moduleBytes()))],
]) {
  test(`initEngineModule loads from ${name}`, async () => {
    const glue = await importGlue(`source-${name}`);
    await glue.default(source());
    assert.equal(glue.escapeXml("a<b & 'c'"), 'a&lt;b &amp; &apos;c&apos;');
  });
}

test('initEngineModule fetches a URL and a request', async (t) => {
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'application/wasm' });
    response.end(moduleBytes());
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const address = `http://127.0.0.1:${server.address().port}/tervalo_engine_bg.wasm`;
  for (const [name, source] of [['url', new URL(address)], ['text', address], ['request', new Request(address)]]) {
    const glue = await importGlue(`fetch-${name}`);
    await glue.default(source);
    assert.equal(glue.engineVersion(), '0.9.1');
  }
});

test('text crosses the boundary as UTF-8', async (t) => {
  const glue = await importGlue('text');
  glue.initSync(moduleBytes());

  await t.test('characters outside the BMP arrive as four-byte UTF-8', () => {
    // The JSON reader refuses anything but valid UTF-8, so the round trip proves the encoding.
    const element = '{"_tagName":"x","_text":"😀 𝄞 日本"}';
    assert.equal(glue.findNode(element, 'x'), element);
    assert.equal(glue.sanitizeFilename('😀'), '_');
  });
  await t.test('a lone surrogate arrives as U+FFFD', () => {
    assert.equal(glue.escapeXml('a\uD800b\uDC00'), 'a\uFFFDb\uFFFD');
  });
  await t.test('a result that begins with a byte-order mark keeps it', () => {
    assert.equal(glue.escapeXml('\uFEFF<x>'), '\uFEFF&lt;x&gt;');
  });
  await t.test('ASCII before the first other character is kept', () => {
    assert.equal(glue.escapeXml('abc&é'), 'abc&amp;é');
    assert.equal(glue.escapeXml(''), '');
  });
  await t.test('every character arrives whole wherever the one-byte-per-unit buffer runs out', () => {
    // The first buffer holds one byte per UTF-16 unit; these put the first character that does
    // not fit at the start, in the middle, at the very end, and straddling the end.
    const long = 'x'.repeat(100000);
    for (const [name, text, expected = text] of [
      ['ASCII only', long],
      ['an accent first', 'é' + long],
      ['an accent last', long + 'é'],
      ['a three-byte character last', long + '€'],
      ['a pair of surrogates last', long + '😀'],
      ['a lone surrogate last', long + '\uD800', long + '\uFFFD'],
      ['non-ASCII throughout', 'ü€😀'.repeat(30000) + long],
      ['a few accents among much ASCII', (long + 'ß').repeat(5)],
    ]) {
      assert.equal(glue.escapeXml(text), expected, name);
    }
  });
  await t.test('memory views are renewed when the memory grows during a call', () => {
    const exports = glue.initSync(moduleBytes());
    const before = exports.memory.buffer.byteLength;
    const large = 'é&'.repeat(4 * 1024 * 1024);
    const escaped = glue.escapeXml(large);
    assert.ok(exports.memory.buffer.byteLength > before);
    assert.equal(escaped.length, 4 * 1024 * 1024 * 6);
    assert.equal(escaped.slice(0, 12), 'é&amp;é&amp;');
    assert.equal(glue.escapeXml('<'), '&lt;');
  });
});

test('the raise import throws the message the module gives', async () => {
  const glue = await importGlue('raise');
  const exports = glue.initSync(moduleBytes());
  // Misuse and exhausted memory are reported through raise.
  assert.throws(() => exports.tervalo_allocate(16, 3), { message: 'engine: alignment must be a power of two' });
  assert.throws(() => exports.tervalo_allocate(0xfffffff0, 1), { message: 'engine: out of memory' });
});

test('a wrapper whose call throws leaves the stack pointer where it was', async () => {
  const glue = await importGlue('stack');
  const exports = glue.initSync(moduleBytes());
  const before = exports.tervalo_stack_move(0);
  // Anything but a string is refused rather than passed as whatever text it converts to.
  for (const notText of [42, null, { length: 3 }]) {
    assert.throws(() => glue.escapeXml(notText), TypeError);
  }
  assert.throws(() => glue.sanitizeFilename(undefined), { message: 'engine: expected a string argument, got undefined' });
  assert.throws(() => glue.formatTARNELDate({ valueOf() { throw new Error('bad number'); } }, 1, 1, 0, 0, 0),
    { message: 'bad number' });
  assert.equal(exports.tervalo_stack_move(0), before);
  assert.equal(glue.escapeXml('&'), '&amp;');
});
