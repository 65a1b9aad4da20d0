// Results of a megabyte or more reach Node's strings as UTF-16 units that the module widens them
// into. The widening must give exactly what the strict TextDecoder gives and refuse exactly what
// it refuses; on a refusal the glue decodes with that decoder, so the error is its own. The real
// module only writes valid UTF-8, so a stand-in module that refuses every widening answers
// engineVersion() with whatever bytes the test put into its memory.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { importGlue, moduleBytes } from './engine_module.mjs';

const TEXT_AT = 1024;
const LENGTH_AT = 1020;

// The glue's support functions over a bump allocator, a widening that always refuses, and
// engineVersion answering the length at LENGTH_AT and the bytes at TEXT_AT.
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
  (func (export "tervalo_widen_text") (param $area i32) (param i32 i32)
    (i64.store (local.get $area) (i64.const 0)))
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

const ascii = Buffer.alloc(600 * 1024, 'ascii text ');

// Each sequence first, in the middle and last, in a text above and one below a megabyte.
function* placements() {
  for (const [kind, sequences] of Object.entries(SEQUENCES)) {
    for (const hex of sequences) {
      const sequence = Buffer.from(hex, 'hex');
      for (const parts of [[sequence, ascii, ascii], [ascii, sequence, ascii], [ascii, ascii, sequence],
        [ascii.subarray(0, 100), sequence], [ascii.subarray(0, 5), sequence, ascii.subarray(0, 7)]]) {
        const bytes = Buffer.concat(parts);
        yield { kind, bytes, where: `${hex} at ${parts.indexOf(sequence)} of ${bytes.length} bytes` };
      }
    }
  }
}

test('the module widens exactly what the strict TextDecoder accepts, into the same units', async () => {
  const glue = await importGlue('widening');
  const exports = glue.initSync(moduleBytes());
  const widen = (bytes) => {
    const at = exports.tervalo_allocate(bytes.length, 1);
    new Uint8Array(exports.memory.buffer).set(bytes, at);
    const area = exports.tervalo_stack_move(-16);
    try {
      exports.tervalo_widen_text(area, at, bytes.length);
      const memory = new DataView(exports.memory.buffer);
      const [units, count] = [memory.getUint32(area, true), memory.getUint32(area + 4, true)];
      if (units === 0) return { error: TypeError };
      const text = Buffer.from(exports.memory.buffer, units, count * 2).toString('utf16le');
      exports.tervalo_release(units, count * 2, 2);
      return { text };
    } finally {
      exports.tervalo_stack_move(16);
      exports.tervalo_release(at, bytes.length, 1);
    }
  };
  for (const { kind, bytes, where } of placements()) {
    const expected = strictOutcome(bytes);
    assert.equal('error' in expected, kind === 'invalid', `${where}: ${kind} UTF-8`);
    assert.deepEqual(widen(bytes), expected, where);
  }
  const everything = Buffer.concat([ascii, ...SEQUENCES.valid.map((hex) => Buffer.from(hex, 'hex')), ascii]);
  assert.deepEqual(widen(everything), strictOutcome(everything));
});

test('a large result with every kind of character comes back exactly', async () => {
  const glue = await importGlue('large-result');
  glue.initSync(moduleBytes());
  const characters = strict.decode(Buffer.concat(SEQUENCES.valid.map((hex) => Buffer.from(hex, 'hex'))));
  // escapeXml gives back a text without markup characters as it is.
  const text = `${characters}${ascii}${characters}${ascii}${characters}`;
  assert.equal(glue.escapeXml(text), text);
});

test('a large result the module refuses to widen is decoded by the strict TextDecoder', async () => {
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
  for (const { bytes, where } of placements()) assert.deepEqual(answer(bytes), strictOutcome(bytes), where);
  assert.deepEqual(answer(Buffer.concat([ascii, ascii])), { text: `${ascii}${ascii}` });
});
