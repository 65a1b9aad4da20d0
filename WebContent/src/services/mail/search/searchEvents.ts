// What each event of the search program means for the shown search. The task
// that runs the search is the caller's business: it hands in what to do when
// the program has finished, closed the search, or must stop being timed.
import { parseQVXDictionary } from '../../core/engine/mail'
import type { TARNELElement } from '../../core/tarnel'
import { addHits } from './searchHits'
import { searchState } from './searchState'

export interface SearchEventHooks {
  /** The program has collected every hit; ask it for them. */
  fetchHits(): void
  /** The program closed the search. */
  cancel(): void
  /** The search has ended one way or another; its time-out no longer applies. */
  stopTimeout(): void
}

type Payload = Record<string, unknown>

/** The event's JSON payload (its text, else its data attribute), or null when it does not read as an object. */
function payloadOf(element: TARNELElement): Payload | null {
  const source: unknown = element._text || element.data
  let value: unknown = source
  if (typeof source === 'string') {
    try {
      value = JSON.parse(source)
    } catch {
      return null
    }
  }
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Payload) : null
}

const eventText = (element: TARNELElement) => {
  const text = element._text || element.data
  return typeof text === 'string' ? text : ''
}

function finish(hooks: SearchEventHooks): void {
  searchState.finished = true
  searchState.loading = false
  hooks.stopTimeout()
}

function applyReport(payload: Payload, hooks: SearchEventHooks): void {
  if (payload.finished === true) {
    searchState.finished = true
    hooks.stopTimeout()
    if (searchState.resultsCount > 0) return hooks.fetchHits()
    // Nothing was announced: the search found nothing, unless hits came without an announcement.
    if (!searchState.receivedFirstResults) addHits([])
    searchState.loading = false
    return
  }
  if (payload.closed === true) return hooks.cancel()
  if (typeof payload.mailbox === 'string' && 'count' in payload) {
    const count = Number(payload.count)
    if (Number.isSafeInteger(count) && count > 0) searchState.resultsCount += count
    return
  }
  if ('nextMailbox' in payload) return
  if (Array.isArray(payload.data)) {
    addHits(payload.data)
    if (searchState.results.length >= searchState.resultsCount || payload.bottom) searchState.loading = false
  }
}

/** Applies one event of the running search's task. */
export function applySearchEvent(element: TARNELElement, hooks: SearchEventHooks): void {
  switch (element.eventName) {
    case 'reportSearchResult': {
      const payload = payloadOf(element)
      if (payload) applyReport(payload, hooks)
      return
    }
    case 'searchResult': {
      const payload = payloadOf(element)
      if (!payload) return
      if (Array.isArray(payload.messages)) addHits(payload.messages)
      searchState.loading = false
      return
    }
    case 'mmIndexResult':
      for (const uids of Object.values(parseQVXDictionary(eventText(element)))) searchState.resultsCount += uids.length
      return
    case 'searchFinished':
    case 'searchComplete':
      return finish(hooks)
    case 'searchError':
      searchState.error = eventText(element) || 'Search failed'
      searchState.loading = false
      // The program has given up; a later time-out must not replace its reason.
      hooks.stopTimeout()
      return
  }
}
