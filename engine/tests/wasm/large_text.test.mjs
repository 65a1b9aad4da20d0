// Results of a megabyte or more are decoded by the glue's own UTF-8 decoder under Node. It must
// give exactly what the strict TextDecoder gives, and refuse exactly what it refuses. The real
// module only writes valid UTF-8, so a stand-in module answers engineVersion() with whatever
// bytes the test put into its memory.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { importGlue } from './engine_module.mjs';

const TEXT_AT = 1024;
const LENGTH_AT = 1020;

// The glue's four support functions over a bump allocator, and engineVersion answering the
// length at LENGTH_AT and the bytes at TEXT_AT.
const STAND_IN = `(module
  (memory (export "memory") 64)
  (global $stack (mut i32) (i32.const 0x3f0000))
  (global $heap (mut i32) (i32.const 0x300000))
  (func (export "_initialize"))
  (func (export "tervalo_allocate") (param $size i32) (param $align i32) (result i32)
    (local $at i32)
    (local.set $at (global.get $heap))
    (global.set $heap (i32.add (global.get $heap) (local.get $size)))
    (local.get $at))
  (func (export "tervalo_reallocate") (param i32 i32 i32 i32) (result i32) unreachable)
  (func (export "tervalo_release") (param i32 i32 i32))
  (func (export "tervalo_stack_move") (param $by i32) (result i32)
    (global.set $stack (i32.add (global.get $stack) (local.get $by)))
    (global.get $stack))
  (func (export "engineVersion") (param $area i32)
    (i32.store (local.get $area) (i32.const ${TEXT_AT}))
    (i32.store offset=4 (local.get $area) (i32.load (i32.const ${LENGTH_AT})))))`;

function standInModule() {
  const dir = mkdtempSync(join(tmpdir(), 'tervalo-stand-in-'));
  try {
    writeFileSync(join(dir, 'stand_in.wat'), STAND_IN);
    execFileSync('wat2wasm', [join(dir, 'stand_in.wat'), '-o', join(dir, 'stand_in.wasm')]);
    return new WebAssembly.Module(readFileSync(join(dir, 'stand_in.wasm')));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const strict = new TextDecoder('utf-8', { ignoreBOM: true, fatal: true });

function strictOutcome(bytes) {
  try {
    return { text: strict.decode(bytes) };
  } catch (error) {
    return { error: error.constructor };
  }
}

const SEQUENCES = {
  valid: ['c3a9', 'e282ac', 'f09f9880', 'efbbbf', 'c280', 'dfbf', 'e0a080', 'ed9fbf', 'ee8080', 'efbfbf',
    'f0908080', 'f48fbfbf'],
  invalid: ['80', 'bf', 'c0af', 'c1bf', 'c3', 'c328', 'e282', 'e28228', 'e080af', 'eda080', 'edbfbf', 'f08282ac',
    'f09f98', 'f4908080', 'f5808080', 'ff'],
};

test('large results decode exactly as the strict TextDecoder decodes them', async () => {
  const glue = await importGlue('large-text');
  const exports = glue.initSync(standInModule());
  const answer = (bytes) => {
    const memory = new Uint8Array(exports.memory.buffer);
    memory.set(bytes, TEXT_AT);
    new DataView(exports.memory.buffer).setUint32(LENGTH_AT, bytes.length, true);
    try {
      return { text: glue.engineVersion() };
    } catch (error) {
      return { error: error.constructor };
    }
  };
  const ascii = Buffer.alloc(600 * 1024, 'ascii text ');
  for (const [kind, sequences] of Object.entries(SEQUENCES)) {
    for (const hex of sequences) {
      const sequence = Buffer.from(hex, 'hex');
      // First, in the middle and last, in a result above and one below a megabyte.
      for (const parts of [[sequence, ascii, ascii], [ascii, sequence, ascii], [ascii, ascii, sequence],
        [ascii.subarray(0, 100), sequence]]) {
        const bytes = Buffer.concat(parts);
        const expected = strictOutcome(bytes);
        assert.equal('error' in expected, kind === 'invalid', `${hex} is ${kind} UTF-8`);
        assert.deepEqual(answer(bytes), expected, `${hex} at ${parts.indexOf(sequence)} of ${bytes.length} bytes`);
      }
    }
  }
  const everything = Buffer.concat([ascii, ...SEQUENCES.valid.map((hex) => Buffer.from(hex, 'hex')), ascii]);
  assert.deepEqual(answer(everything), strictOutcome(everything));
  assert.deepEqual(answer(Buffer.concat([ascii, ascii])), { text: `${ascii}${ascii}` });
});
