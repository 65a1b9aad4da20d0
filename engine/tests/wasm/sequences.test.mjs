// The sequence tables the native tests run (tests/sequences/*.json), here against the real
// module through the real glue, with the console lines caught from the glue's console import
// and the clock served from the step's "now".
// Each case starts and ends with an empty cache, on an instance of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { importGlue, moduleBytes } from './engine_module.mjs';

const glue = await importGlue('sequences');
glue.initSync(moduleBytes());

const dir = new URL('../sequences/', import.meta.url).pathname;
const sequences = readdirSync(dir)
  .filter((name) => name.endsWith('.json'))
  .sort()
  .flatMap((name) => JSON.parse(readFileSync(join(dir, name), 'utf8')).map((row) => ({ file: name, ...row })));

function callCapturing(step) {
  const lines = [];
  const original = console.error;
  const originalNow = Date.now;
  console.error = (line) => lines.push(line);
  if ('now' in step) Date.now = () => step.now;
  try {
    const result = glue[step.call](...step.args);
    return { result: result === undefined ? null : result, lines };
  } finally {
    console.error = original;
    Date.now = originalNow;
  }
}

for (const sequence of sequences) {
  test(`${sequence.file}: ${sequence.case}`, () => {
    glue.cacheShutdown();
    sequence.steps.forEach((step, number) => {
      const where = `step ${number}: ${step.call}`;
      const { result, lines } = callCapturing(step);
      if ('result' in step) assert.deepEqual(result, step.result, where);
      if ('search' in step) {
        const answer = JSON.parse(result);
        assert.deepEqual({ uids: answer.results.map((entry) => entry.uid), total: answer.total }, step.search, where);
      }
      assert.deepEqual(lines, step.console ?? [], where);
    });
    glue.cacheShutdown();
  });
}
