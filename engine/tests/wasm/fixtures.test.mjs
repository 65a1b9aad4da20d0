// The fixture tables the native tests run, here against the real module through the real glue:
// both builds must answer byte for byte alike.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { importGlue, loadFixtures, moduleBytes } from './engine_module.mjs';

const glue = await importGlue();
glue.initSync(moduleBytes());
const fixtures = loadFixtures();

for (const fixture of fixtures) {
  test(`${fixture.file}: ${fixture.call}: ${fixture.case}`, () => {
    assert.equal(typeof glue[fixture.call], 'function', `${fixture.call} is not in the glue`);
    const result = glue[fixture.call](...fixture.args);
    assert.deepEqual(result === undefined ? null : result, fixture.result);
  });
}

test('every wrapper of the glue has fixture cases', () => {
  const called = new Set(fixtures.map((f) => f.call));
  const wrappers = Object.keys(glue).filter((name) => !['default', 'initEngineModule', 'initSync'].includes(name));
  assert.deepEqual(wrappers.filter((name) => !called.has(name)), []);
});
