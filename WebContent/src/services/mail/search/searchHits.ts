// The hits the search program reports, as the search results the page shows.
import { processResultMessage } from '../../core/engine/mail'
import { parseDate } from '../../core/engine/protocol'
import { searchState, type SearchResult } from './searchState'

type EngineSearchResult = Omit<SearchResult, 'date'> & { date: string | null }

/** The hit's date text (the server's YYYYMMDDTHHMMSS or any date text) as a date; null when it reads as none. */
function hitDate(text: string | null): Date | null {
  if (!text) return null
  const date = new Date(parseDate(text))
  return isNaN(date.getTime()) ? null : date
}

export function toSearchResult(hit: unknown): SearchResult {
  const record = processResultMessage<EngineSearchResult>(hit)
  return { ...record, date: hitDate(record.date ?? null) }
}

const resultKey = (result: { mailbox: string; uid: string }) => result.mailbox + ':' + result.uid

/**
 * Adds hits to the shown results, each message once; a hit without a UID names
 * no message and is left out. The first hits of a search replace what the
 * previous search left on show.
 */
export function addHits(hits: readonly unknown[]): void {
  if (!searchState.receivedFirstResults) {
    searchState.results = []
    searchState.receivedFirstResults = true
  }
  const known = new Set(searchState.results.map(resultKey))
  for (const hit of hits) {
    const result = toSearchResult(hit)
    if (!result.uid || known.has(resultKey(result))) continue
    known.add(resultKey(result))
    searchState.results.push(result)
  }
}
