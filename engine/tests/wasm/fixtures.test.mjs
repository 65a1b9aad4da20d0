// The fixture tables the native tests run, here against the real module through the real glue:
// both builds must answer byte for byte alike.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { importGlue, loadFixtures, moduleBytes } from './engine_module.mjs';

const glue = await importGlue();
glue.initSync(moduleBytes());
const fixtures = loadFixtures();

// A row's "host" fixes the clock ("nowMs") and the random numbers its call draws in turn
// ("random", repeated from the start when used up). The glue reads them from Date.now and
// crypto.getRandomValues; each number is served as the two words from which the glue's
// conversion (27 bits of the first word, 26 of the second) gives it back.
function fixHost(host = {}) {
  const mocks = [];
  if (host.nowMs !== undefined) mocks.push(mock.method(Date, 'now', () => host.nowMs));
  if (host.random !== undefined) {
    let next = 0;
    mocks.push(mock.method(crypto, 'getRandomValues', (array) => {
      const bits = host.random[next++ % host.random.length] * 2 ** 53;
      const high = Math.floor(bits / 2 ** 26);
      array.set([high * 32, (bits - high * 2 ** 26) * 64]);
      return array;
    }));
  }
  return () => mocks.forEach((m) => m.mock.restore());
}

for (const fixture of fixtures) {
  test(`${fixture.file}: ${fixture.call}: ${fixture.case}`, () => {
    assert.equal(typeof glue[fixture.call], 'function', `${fixture.call} is not in the glue`);
    const restore = fixHost(fixture.host);
    let result;
    try {
      result = glue[fixture.call](...fixture.args);
    } finally {
      restore();
    }
    assert.deepEqual(result === undefined ? null : result, fixture.result);
  });
}

test('every wrapper of the glue has fixture cases', () => {
  const called = new Set(fixtures.map((f) => f.call));
  const wrappers = Object.keys(glue).filter((name) => !['default', 'initEngineModule', 'initSync'].includes(name));
  assert.deepEqual(wrappers.filter((name) => !called.has(name)), []);
});
