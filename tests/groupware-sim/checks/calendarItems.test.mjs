// How the simulated server expands a repeating series for a search.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import { fromMs, occurrenceStarts, toMs } from '../lib/calendarItems.mjs'

const starts = (start, rule, till) => occurrenceStarts(start, rule, toMs(till)).map((ms) => fromMs(ms, false))

test('a series repeats by its rule: weekdays, interval, count, until and month days', () => {
  // 2026-03-02 is a Monday.
  assert.deepEqual(starts('20260302T090000', 'FREQ=WEEKLY;BYDAY=MO,WE;COUNT=3', '20261231T000000'), ['20260302T090000', '20260304T090000', '20260309T090000'])
  assert.deepEqual(starts('20260302T090000', 'FREQ=DAILY;INTERVAL=2;UNTIL=20260306T235959', '20261231T000000'), ['20260302T090000', '20260304T090000', '20260306T090000'])
  assert.deepEqual(starts('20260131T080000', 'FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3', '20261231T000000'), ['20260131T080000', '20260331T080000', '20260531T080000'])
  assert.deepEqual(starts('20260302T090000', 'FREQ=WEEKLY', '20260316T090000'), ['20260302T090000', '20260309T090000', '20260316T090000'])
})
