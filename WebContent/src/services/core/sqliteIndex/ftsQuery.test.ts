import { describe, expect, it } from 'vitest'
import { matchTerms, tokenizeQuery } from './ftsQuery'

describe('query words', () => {
  it.each([
    ['plain words', 'quarterly  report', ['quarterly', 'report']],
    ['full-text syntax removed', '"budget*" (draft):x', ['budget', 'draft', 'x']],
    ['operators in any case dropped', 'cats and DOGS Or near not birds', ['cats', 'DOGS', 'birds']],
    ['only operators', 'AND OR NOT', []],
    ['blank', '   ', []],
  ])('%s', (_, query, words) => {
    expect(tokenizeQuery(query)).toEqual(words)
  })
})

describe('match terms', () => {
  it.each([
    ['words kept', ['report', '2024'], ['report', '2024']],
    ['split at punctuation the index splits at', ['q1-report.pdf'], ['q1', 'report', 'pdf']],
    ['anchors, negations and proximity dropped', ['^report', '-draft', 'NEAR/3'], ['report', 'draft', '3']],
    ['letters beyond ASCII kept whole', ['Übersicht'], ['Übersicht']],
  ])('%s', (_, words, terms) => {
    expect(matchTerms(words)).toEqual(terms)
  })
})
