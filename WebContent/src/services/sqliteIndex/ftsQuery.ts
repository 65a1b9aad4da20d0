// The words of a user's search, stripped of everything the full-text engine
// would read as query syntax, so the text can only ever name words.

// Quotes, prefix stars, brackets, column filters (":") and first-token marks ("^").
const SYNTAX_CHARACTERS = /["*():^]/g
// AND, OR, NOT, NEAR and NEAR/n, as typed in any letter case.
const OPERATOR = /^(AND|OR|NOT|NEAR(\/\d*)?)$/i

export function tokenizeQuery(query: string): string[] {
  return query
    .replace(SYNTAX_CHARACTERS, ' ')
    .split(/\s+/)
    .filter((word) => word !== '' && !OPERATOR.test(word))
}
