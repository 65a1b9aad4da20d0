// The words of a user's search and the terms a full-text match is built
// from, so that the search text only ever names words and never reads as
// match syntax.

/** The words the full-text match syntax reads as operators. */
const FTS_OPERATORS = new Set(['AND', 'OR', 'NOT', 'NEAR'])

/** The query's words without full-text syntax: quotes, stars, brackets, colons and operators. */
export function tokenizeQuery(query: string): string[] {
  return query
    .replace(/["*():]/g, ' ')
    .split(/\s+/)
    .filter((word) => word !== '' && !FTS_OPERATORS.has(word.toUpperCase()))
}

/**
 * The terms of the user's words for a full-text match. The index splits text
 * into words at ASCII punctuation, so splitting there loses no match, and it
 * keeps what the match syntax would read into a word ("^" anchoring it to the
 * start of a column, "NEAR/2" joining two, a leading "-" negating it) out of
 * the query.
 */
export function matchTerms(words: string[]): string[] {
  return words
    .flatMap((word) => word.split(/[\x00-\x2f\x3a-\x40\x5b-\x60\x7b-\x7f]+/))
    .filter((term) => term !== '' && !FTS_OPERATORS.has(term.toUpperCase()))
}
