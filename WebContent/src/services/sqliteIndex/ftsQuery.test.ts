import { describe, expect, it } from 'vitest'
import { tokenizeQuery } from './ftsQuery'

describe('query words', () => {
  it.each([
    ['plain words', 'quarterly  report', ['quarterly', 'report']],
    ['full-text syntax removed', '"budget*" (draft):x', ['budget', 'draft', 'x']],
    ['first-token marks removed', '^report ^', ['report']],
    ['operators in any case dropped', 'cats and DOGS Or near not birds', ['cats', 'DOGS', 'birds']],
    ['proximity operators dropped', 'cats NEAR/3 dogs near/ birds', ['cats', 'dogs', 'birds']],
    ['words that only begin like an operator kept', 'nearby ANDROID notes/3', ['nearby', 'ANDROID', 'notes/3']],
    ['only operators', 'AND OR NOT', []],
    ['blank', '   ', []],
  ])('%s', (_, query, words) => {
    expect(tokenizeQuery(query)).toEqual(words)
  })
})
