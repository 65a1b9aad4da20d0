// Searching one, several or all mailboxes on the server: the search program
// runs as a server task that reports its progress and hits as asynchronous
// task events. One search exists at a time; a new one, a cancel or local
// results replace it, and its task is killed.
import { formRequestBody, getTARNELClient, xmlEscape, type TARNELClient, type TARNELElement } from '../../core/tarnel'
import { applySearchEvent } from './searchEvents'
import { idleSearchState, searchState, type AttachmentContentMatches, type SearchResult } from './searchState'

export const SEARCH_PROGRAM = 'multimailboxsearch'
export const ALL_MAIL = '$AllMail'
export const SEARCH_TIMEOUT_MS = 60000
/** How long to wait for the task's reference when the start's answer carried none. */
export const TASK_REFERENCE_WAIT_MS = 500
const DEFAULT_MESSAGE_FIELDS = ['From', 'To', 'Subject', 'Date', 'Size', 'FLAGS']

export interface ServerSearchOptions {
  filter: string
  /** Empty for every field; else the program's field name, e.g. "Subject", "FLAGS", "Attachment". */
  filterField?: string
  mailboxes?: string[]
  msgFields?: string[]
  fromFilter?: string
  toFilter?: string
  isAttachmentSearch?: boolean
  attachmentExtensionFilter?: string[]
}

export interface StartedSearch {
  taskRef: string
  setName: string
}

/** What ties the page to the current search's task: its subscriptions, its time-out, and events that came early. */
interface Tracking {
  generation: number
  /** The client whose session runs the task. */
  client: TARNELClient
  unsubscribe: (() => void)[]
  timeout: ReturnType<typeof setTimeout> | null
  /** Task events that arrived before the start's answer settled which task is this search's. */
  early: TARNELElement[]
  starting: boolean
  /** Wakes a start that waits for the task's reference once it is known. */
  referenceKnown: () => void
}

let tracking: Tracking | null = null
// Bumped whenever the current search is dropped, so a start still waiting for
// the server sees that it was replaced or cancelled.
let generation = 0

function newSetName(): string {
  let suffix = ''
  for (let i = 0; i < 6; i++) suffix += Math.floor(Math.random() * 36).toString(36)
  return `search_${Date.now()}_${suffix}`
}

function killTask(client: TARNELClient, taskRef: string): Promise<void> {
  return client.request('taskKill', { taskRef }).then(
    () => undefined,
    () => undefined,
  )
}

function stopTracking(): void {
  generation++
  if (!tracking) return
  for (const unsubscribe of tracking.unsubscribe) unsubscribe()
  if (tracking.timeout) clearTimeout(tracking.timeout)
  tracking = null
}

function stopTimeout(): void {
  if (tracking?.timeout) clearTimeout(tracking.timeout)
  if (tracking) tracking.timeout = null
}

function fetchCollectedHits(client: TARNELClient): void {
  const taskRef = searchState.taskRef
  const mine = generation
  if (!taskRef) return
  const requestBody = formRequestBody({
    xmlList: [
      { node: 'subKey', atts: { key: 'start' }, body: { text: '0' } },
      { node: 'subKey', atts: { key: 'length' }, body: { text: String(searchState.resultsCount) } },
    ],
  })
  client.request('taskSendEvent', { taskRef, eventName: 'getSearchResult', requestBody }).catch(() => {
    if (mine !== generation) return
    searchState.loading = false
    searchState.error = 'Failed to fetch results'
  })
}

function applyEvent(client: TARNELClient, element: TARNELElement): void {
  applySearchEvent(element, {
    fetchHits: () => fetchCollectedHits(client),
    cancel: () => void cancelServerSearch(),
    stopTimeout,
  })
}

/** Takes the task's reference and replays the events of that task that came before it. */
function adoptTask(client: TARNELClient, track: Tracking, taskRef: string): void {
  searchState.taskRef = taskRef
  track.referenceKnown()
  const early = track.early.filter((element) => element.taskRef === taskRef)
  track.early = track.early.filter((element) => element.taskRef !== taskRef)
  for (const element of early) if (track.generation === generation) applyEvent(client, element)
}

function subscribe(client: TARNELClient): Tracking {
  const track: Tracking = { generation, client, unsubscribe: [], timeout: null, early: [], starting: true, referenceKnown: () => {} }
  track.unsubscribe.push(
    client.onAsync('taskEvent', (element) => {
      if (typeof element.taskRef !== 'string' || !element.taskRef) return
      if (element.taskRef === searchState.taskRef) applyEvent(client, element)
      else if (track.starting) track.early.push(element)
    }),
    client.onAsync('taskCreated', (element) => {
      if (searchState.taskRef || typeof element.taskRef !== 'string' || !element.taskRef) return
      searchState.active = true
      adoptTask(client, track, element.taskRef)
    }),
  )
  return track
}

function searchParam(client: TARNELClient, options: ServerSearchOptions, setName: string): string {
  const query: Record<string, unknown> = {
    filter: options.filter,
    filterField: options.filterField ?? '',
    mailbox: options.mailboxes?.length ? options.mailboxes : [ALL_MAIL],
    msgFields: options.msgFields ?? DEFAULT_MESSAGE_FIELDS,
  }
  if (options.fromFilter) query.fromFilter = options.fromFilter
  if (options.toFilter) query.toFilter = options.toFilter
  return JSON.stringify({ sessionid: client.getSessionId(), setName, query })
}

const answerReference = (data: TARNELElement[]) =>
  data.map((element) => element.taskRef).find((taskRef): taskRef is string => typeof taskRef === 'string' && taskRef !== '')

/** Waits a moment for a taskCreated to name the task, no longer than needed. */
function awaitReference(track: Tracking): Promise<void> {
  return new Promise((done) => {
    const timer = setTimeout(done, TASK_REFERENCE_WAIT_MS)
    track.referenceKnown = () => {
      clearTimeout(timer)
      done()
    }
  })
}

export async function startServerSearch(options: ServerSearchOptions): Promise<StartedSearch> {
  if (!options.filter) throw new Error('Search filter is required')
  const client = getTARNELClient()
  const kept = searchState.results
  const previousTask = searchState.taskRef
  stopTracking()
  const setName = newSetName()
  Object.assign(searchState, {
    ...idleSearchState(),
    active: searchState.active,
    loading: true,
    setName,
    results: kept,
    isAttachmentSearch: Boolean(options.isAttachmentSearch) || options.filterField === 'Attachment',
    attachmentExtensionFilter: options.attachmentExtensionFilter ?? [],
  })
  const track = subscribe(client)
  tracking = track
  const replaced = () => track.generation !== generation
  if (previousTask) await killTask(client, previousTask)

  try {
    if (replaced()) return { taskRef: '', setName }
    const body = '<param>' + xmlEscape(searchParam(client, options, setName)) + '</param>'
    const answer = await client.request('taskStart', { programName: SEARCH_PROGRAM, body })
    const started = answerReference(answer.data)
    if (replaced()) {
      if (started) void killTask(client, started)
      return { taskRef: started ?? '', setName }
    }
    // The answer names this request's own task; a taskCreated may have been another task's.
    if (started && started !== searchState.taskRef) adoptTask(client, track, started)
    if (!searchState.taskRef) await awaitReference(track)
    if (replaced()) return { taskRef: '', setName }
    track.starting = false
    track.early = []
    const taskRef = searchState.taskRef
    if (!taskRef) throw new Error('No task reference returned')
    searchState.active = true
    stopTimeout()
    track.timeout = setTimeout(() => {
      if (track.generation !== generation || !searchState.active || searchState.finished) return
      searchState.error = 'Search timed out'
      searchState.loading = false
    }, SEARCH_TIMEOUT_MS)
    return { taskRef, setName }
  } catch (failure) {
    if (!replaced()) {
      stopTracking()
      searchState.loading = false
      searchState.error = (failure instanceof Error && failure.message) || 'Failed to start search'
    }
    throw failure
  }
}

/** Stops the current search, kills its task, and shows no search. */
export async function cancelServerSearch(): Promise<void> {
  const taskRef = searchState.taskRef
  resetServerSearch()
  if (taskRef) await killTask(getTARNELClient(), taskRef)
}

/**
 * A silent login after a lost session: the search's task and its events belonged to the old
 * session, so a search still running there ends as failed (its hits so far stay shown) instead of
 * waiting out its time-out; the user searches again in the new session.
 */
export function endSearchOfEndedSession(): void {
  if (!tracking) return
  let current: TARNELClient | null
  try {
    current = getTARNELClient()
  } catch {
    current = null
  }
  if (tracking.client === current) return
  const running = searchState.loading
  stopTracking()
  searchState.taskRef = null
  if (running) {
    searchState.loading = false
    searchState.error = 'Search failed'
  }
}

/** Forgets the current search without telling the server (the session is ending). */
export function resetServerSearch(): void {
  stopTracking()
  Object.assign(searchState, idleSearchState())
}

/** Shows results found in a local index as a finished search, in place of any server search. */
export function showLocalSearchResults(
  results: SearchResult[],
  isAttachmentSearch = false,
  attachmentExtensionFilter: string[] = [],
  attachmentContentMatches: AttachmentContentMatches = {},
): void {
  const taskRef = searchState.taskRef
  stopTracking()
  if (taskRef) void killTask(getTARNELClient(), taskRef)
  Object.assign(searchState, {
    active: true,
    loading: false,
    finished: true,
    error: null,
    taskRef: null,
    setName: null,
    resultsCount: results.length,
    results,
    isAttachmentSearch,
    attachmentExtensionFilter,
    attachmentContentMatches,
    receivedFirstResults: true,
  })
}

export function searchMailboxes(filter: string, field?: string, mailboxes: string[] = [ALL_MAIL]): Promise<StartedSearch> {
  return startServerSearch({ filter, filterField: field ?? '', mailboxes })
}

export function searchByFlagFilter(filter: string, mailboxes?: string[]): Promise<StartedSearch> {
  return searchMailboxes(filter, 'FLAGS', mailboxes)
}

export interface FlagChoice {
  unread?: boolean
  flagged?: boolean
  hasAttachment?: boolean
}

export async function searchByFlags(flags: FlagChoice, mailboxes?: string[]): Promise<StartedSearch> {
  const terms = [flags.unread && '!Seen', flags.flagged && 'Flagged', flags.hasAttachment && '$HasAttachment'].filter(Boolean)
  if (terms.length === 0) throw new Error('At least one flag must be specified')
  return searchByFlagFilter(terms.join(','), mailboxes)
}
