// Searching mailboxes through the server's search program, against the
// simulated server with the real engine converting the hits.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { until } from '../../../testing/simulator'
import type { TARNELClient } from '../../core/tarnel'
import {
  cancelServerSearch,
  endSearchOfEndedSession,
  removeSearchResults,
  resetServerSearch,
  searchActive,
  searchByFlagFilter,
  searchByFlags,
  searchError,
  searchFinished,
  searchLoading,
  searchMailboxes,
  searchResults,
  showLocalSearchResults,
  startServerSearch,
  isAttachmentSearch,
  attachmentContentMatches,
} from '.'
import { SEARCH_TIMEOUT_MS } from './serverSearch'
import { searchState } from './searchState'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()
let client: TARNELClient

afterEach(() => {
  vi.useRealTimers()
  resetServerSearch()
})

const MAILBOXES = {
  INBOX: [
    { uid: 4, subject: 'Quarterly report', from: 'Ann <ann@x>', to: ['me@x'], date: '20231114T221320', flags: ['Seen'], size: 2048 },
    {
      uid: 7,
      subject: 'Lunch',
      from: 'Bo <bo@x>',
      body: 'about the report',
      flags: ['Flagged', '$Label2'],
      attachments: [{ filename: 'Menu.PDF', content: 'soup of the day' }],
    },
  ],
  Archive: [{ uid: 2, subject: 'Old report', from: 'Cy <cy@x>' }],
}

/** Signs in with the search program installed and the long poll running, as the application runs it. */
async function signInSearching(search: Record<string, unknown> = {}, mailboxes: Record<string, unknown> = MAILBOXES): Promise<void> {
  client = await signIn({ mailboxes })
  sim.configure({ programs: ['multimailboxsearch'], search })
  client.startAsyncPoll()
}

const tasks = () => sim.sessions()[0]!.tasks
const shown = () => searchResults.value.map((result) => `${result.mailbox}:${result.uid}`)
const searchDone = () => until(() => searchFinished.value && !searchLoading.value)
const taskListeners = () => {
  const handlers = (client as unknown as { asyncHandlers: Map<string, unknown[]> }).asyncHandlers
  return (handlers.get('taskEvent')?.length ?? 0) + (handlers.get('taskCreated')?.length ?? 0)
}
/** Queues one event of a task the test drives itself (search option `hold`). */
function report(taskRef: string, payload: unknown, eventName = 'reportSearchResult'): void {
  const text = typeof payload === 'string' ? payload : JSON.stringify(payload)
  const escaped = text.replace(/&/g, '&amp;').replace(/</g, '&lt;')
  sim.queueEvent({ user: USER, xml: `<taskEvent taskRef="${taskRef}" eventName="${eventName}">${escaped}</taskEvent>` })
}

describe('a search across mailboxes', () => {
  it.each([
    ['a taskCreated element', 'created'],
    ["the start's answer, its events perhaps arriving first", 'answer'],
  ])('learns its task from %s, fetches the announced hits and shows them converted', async (_, reference) => {
    await signInSearching({ reference })
    const started = await searchMailboxes('report')
    expect(started).toEqual({ taskRef: '1', setName: expect.stringMatching(/^search_\d+_[0-9a-z]{6}$/) })
    await searchDone()

    expect(tasks()[0]!.param).toEqual({
      sessionid: client.getSessionId(),
      setName: started.setName,
      query: { filter: 'report', filterField: '', mailbox: ['$AllMail'], msgFields: ['From', 'To', 'Subject', 'Date', 'Size', 'FLAGS'] },
    })
    expect(requests().slice(1)).toEqual([
      '<taskSendEvent taskRef="1" eventName="getSearchResult"><subKey key="start">0</subKey><subKey key="length">3</subKey></taskSendEvent>',
    ])
    expect(shown()).toEqual(['INBOX:4', 'INBOX:7', 'Archive:2'])
    expect(searchResults.value[0]).toEqual({
      uid: '4',
      mailbox: 'INBOX',
      from: 'Ann <ann@x>',
      to: 'me@x',
      subject: 'Quarterly report',
      date: new Date(2023, 10, 14, 22, 13, 20),
      size: 2048,
      flags: ['Seen'],
      read: true,
      flagged: false,
      hasAttachment: false,
      labels: [],
    })
    expect(searchResults.value[1]).toMatchObject({ flagged: true, read: false, labels: ['$Label2'] })
    expect(searchActive.value).toBe(true)
    expect(searchError.value).toBeNull()
  })

  it("takes the events that arrive before the start's answer names the task, and only that task's", async () => {
    await signInSearching({ reference: 'answer', hold: true })
    const request = client.request.bind(client)
    vi.spyOn(client, 'request').mockImplementation(async (...args: Parameters<TARNELClient['request']>) => {
      const answer = await request(...args)
      if (args[0] === 'taskStart') {
        for (const [taskRef, payload] of [
          ['7', { mailbox: 'INBOX', count: 9 }],
          ['1', { mailbox: 'INBOX', count: 3 }],
          ['1', { finished: true }],
        ] as const) {
          client.dispatchAsync({ _tagName: 'taskEvent', taskRef, eventName: 'reportSearchResult', _text: JSON.stringify(payload) })
        }
      }
      return answer
    })
    await searchMailboxes('report')
    await searchDone()
    expect(requests().at(-1)).toContain('<subKey key="length">3</subKey>')
    expect(shown()).toEqual(['INBOX:4', 'INBOX:7', 'Archive:2'])
  })

  it('searches the given mailboxes and field, and flags through the FLAGS field', async () => {
    await signInSearching()
    await searchMailboxes('report', 'Subject', ['Archive'])
    await searchDone()
    expect(shown()).toEqual(['Archive:2'])

    await searchByFlags({ unread: true, hasAttachment: true })
    await searchDone()
    expect(tasks()[1]!.param.query).toMatchObject({ filter: '!Seen,$HasAttachment', filterField: 'FLAGS', mailbox: ['$AllMail'] })
    expect(shown()).toEqual(['INBOX:7'])

    await searchByFlagFilter('$Label2', ['INBOX'])
    await searchDone()
    expect(tasks()[2]!.param.query).toMatchObject({ filter: '$Label2', filterField: 'FLAGS', mailbox: ['INBOX'] })
    expect(shown()).toEqual(['INBOX:7'])
  })

  it('marks searches over attachments and passes the sender filter on', async () => {
    await signInSearching()
    await startServerSearch({ filter: 'pdf', filterField: 'Attachment', fromFilter: 'bo@', attachmentExtensionFilter: ['pdf'] })
    await searchDone()
    expect(tasks()[0]!.param.query).toMatchObject({ filterField: 'Attachment', fromFilter: 'bo@' })
    expect(tasks()[0]!.param.query).not.toHaveProperty('toFilter')
    expect(isAttachmentSearch.value).toBe(true)
    expect(searchResults.value).toMatchObject([{ uid: '7', hasAttachment: true, attachments: [{ partId: '2', filename: 'Menu.PDF' }] }])
  })

  it('ends with no results and asks for none when the program announced no hits', async () => {
    await signInSearching()
    showLocalSearchResults([{ ...searchResultOf('INBOX', '4') }])
    await searchMailboxes('nothing like it')
    await searchDone()
    expect(searchResults.value).toEqual([])
    expect(requests().filter((request) => request.startsWith('<taskSendEvent'))).toEqual([])
  })

  it('keeps the previous results on show until the first hits of the new search arrive, and lists a hit once', async () => {
    await signInSearching({ hold: true })
    showLocalSearchResults([searchResultOf('INBOX', '4')])
    await searchMailboxes('lunch')
    report('1', { mailbox: 'INBOX', count: 2 })
    report('1', { nextMailbox: 'Archive' })
    await until(() => searchState.resultsCount === 2)
    expect(shown()).toEqual(['INBOX:4'])
    expect(searchLoading.value).toBe(true)

    report('1', {
      data: [
        { mailbox: 'INBOX', uid: 7, Subject: 'Lunch' },
        { mailbox: 'INBOX', uid: '7', Subject: 'Lunch' },
      ],
    })
    await until(() => shown()[0] === 'INBOX:7')
    expect(searchLoading.value).toBe(true)
    report('1', { data: [{ mailbox: 'INBOX', uid: 7 }, { mailbox: 'Archive', uid: 7, Date: 'some day' }, { Subject: 'no UID' }, 'not a message'] })
    await until(() => !searchLoading.value)
    expect(shown()).toEqual(['INBOX:7', 'Archive:7'])
    // A hit without a date, or with one that does not read, leaves the date unset.
    expect(searchResults.value.map((result) => result.date)).toEqual([null, null])
  })

  it.each([
    [
      '"searchResult" messages, then "searchFinished"',
      [
        ['searchResult', { messages: [{ mailbox: 'INBOX', uid: 4, Date: 'Tue, 14 Nov 2023 22:13:20 +0000' }] }],
        ['searchFinished', ''],
      ],
      ['INBOX:4'],
    ],
    [
      'a count from "mmIndexResult", then "finished"',
      [
        ['mmIndexResult', '{"INBOX"=(#4,#7);"Archive"=(#2);}'],
        ['reportSearchResult', { finished: true }],
      ],
      ['INBOX:4', 'INBOX:7', 'Archive:2'],
    ],
    [
      'hits up to the "bottom" page, then "searchComplete"',
      [
        ['reportSearchResult', { mailbox: 'INBOX', count: 5 }],
        ['reportSearchResult', { data: [{ mailbox: 'INBOX', uid: 7 }], bottom: true }],
        ['searchComplete', ''],
      ],
      ['INBOX:7'],
    ],
  ] as [string, [string, unknown][], string[]][])('takes %s', async (_, events, expected) => {
    await signInSearching({ hold: true })
    await searchMailboxes('report')
    // A getSearchResult that follows is answered with the hits the program found.
    for (const [eventName, payload] of events) report('1', payload, eventName)
    await searchDone()
    await until(() => shown().length === expected.length)
    expect(shown()).toEqual(expected)
    expect(searchError.value).toBeNull()
  })
})

describe('replacing and ending a search', () => {
  it('kills the running task when a second search starts, and no longer listens to it', async () => {
    await signInSearching({ hold: true })
    await searchMailboxes('report')
    await searchMailboxes('lunch')
    expect(requests().slice(1)).toEqual(['<taskKill taskRef="1"/>', expect.stringMatching(/^<taskStart programName="multimailboxsearch"><param>/)])
    expect(tasks().map((task) => task.killed)).toEqual([true, false])
    expect(taskListeners()).toBe(2)

    report('1', { mailbox: 'INBOX', count: 3 })
    report('1', { finished: true })
    report('2', { mailbox: 'INBOX', count: 1 })
    await until(() => searchState.resultsCount === 1)
    expect(searchFinished.value).toBe(false)
    expect(searchState.taskRef).toBe('2')
  })

  it('kills a task whose start a cancel overtook', async () => {
    await signInSearching({ reference: 'answer', hold: true })
    const started = searchMailboxes('report')
    await cancelServerSearch()
    await started
    await until(() => tasks()[0]?.killed === true)
    expect(searchActive.value).toBe(false)
    expect(searchState.taskRef).toBeNull()
    expect(taskListeners()).toBe(0)
  })

  it('cancels: kills the task and shows no search; the logout reset forgets it without a request', async () => {
    await signInSearching({ hold: true })
    await searchMailboxes('report')
    await cancelServerSearch()
    expect(requests().at(-1)).toBe('<taskKill taskRef="1"/>')
    expect(searchState).toMatchObject({ active: false, loading: false, taskRef: null, setName: null, results: [] })
    expect(taskListeners()).toBe(0)

    await searchMailboxes('lunch')
    sim.clearLog()
    resetServerSearch()
    expect(requests()).toEqual([])
    expect(searchActive.value).toBe(false)
    expect(taskListeners()).toBe(0)
  })

  it('ends a search still running in a session that a silent login replaced, keeping its hits, and searches in the new one', async () => {
    await signInSearching({ hold: true })
    await searchMailboxes('report')
    report('1', { mailbox: 'INBOX', count: 1 })
    await until(() => searchState.resultsCount === 1)
    endSearchOfEndedSession()
    expect(searchState.loading, 'the same session: nothing ends').toBe(true)

    const second = await signInAgain()
    endSearchOfEndedSession()
    expect(searchState).toMatchObject({ loading: false, error: 'Search failed', taskRef: null, resultsCount: 1 })
    expect(taskListeners()).toBe(0)

    client = second
    second.startAsyncPoll()
    await searchMailboxes('lunch')
    expect(searchState).toMatchObject({ loading: true, error: null, taskRef: expect.any(String) })
    expect(sim.session(second.getSessionId())!.tasks).toHaveLength(1)
    expect(taskListeners()).toBe(2)
  })

  it('cancels when the program reports the search closed', async () => {
    await signInSearching({ hold: true })
    await searchMailboxes('report')
    report('1', { closed: true })
    await until(() => !searchActive.value)
    await until(() => tasks()[0]!.killed)
  })

  it('shows local results as a finished search in place of a running one, and drops removed messages', async () => {
    await signInSearching({ hold: true })
    await searchMailboxes('report')
    showLocalSearchResults([searchResultOf('INBOX', '4'), searchResultOf('INBOX', '5'), searchResultOf('Archive', '4')], true, ['pdf'], {
      'INBOX:4': ['a.pdf'],
    })
    await until(() => tasks()[0]!.killed)
    expect(searchState).toMatchObject({
      active: true,
      loading: false,
      finished: true,
      taskRef: null,
      setName: null,
      resultsCount: 3,
      receivedFirstResults: true,
    })
    expect(isAttachmentSearch.value).toBe(true)
    expect(attachmentContentMatches.value).toEqual({ 'INBOX:4': ['a.pdf'] })
    report('1', { data: [{ mailbox: 'INBOX', uid: 9 }] })

    removeSearchResults('INBOX', [4, '5'])
    expect(shown()).toEqual(['Archive:4'])
  })
})

describe('failures', () => {
  it('requires a filter and at least one flag, without asking the server', async () => {
    await signInSearching()
    await expect(startServerSearch({ filter: '' })).rejects.toThrow('Search filter is required')
    await expect(searchByFlags({})).rejects.toThrow('At least one flag must be specified')
    expect(requests()).toEqual([])
  })

  it.each([
    ["the server's text when the program cannot start", () => sim.configure({ programs: [] }), 'Program multimailboxsearch not found'],
    [
      '"No task reference returned" when the task is named nowhere',
      () => sim.configure({ search: { reference: 'none' } }),
      'No task reference returned',
    ],
  ])('fails with %s and stops listening', async (_, arrange, text) => {
    await signInSearching()
    arrange()
    await expect(searchMailboxes('report')).rejects.toThrow(text)
    expect(searchState).toMatchObject({ loading: false, error: text })
    expect(taskListeners()).toBe(0)
  })

  it('fails with "Failed to fetch results" when the hits cannot be fetched', async () => {
    await signInSearching()
    sim.configure({ requestFaults: [{ request: 'taskSendEvent', errorText: 'Task not found' }] })
    await searchMailboxes('report')
    await until(() => searchError.value !== null)
    expect(searchState).toMatchObject({ loading: false, error: 'Failed to fetch results' })
  })

  it.each([
    ['its text', 'Index unavailable', 'Index unavailable'],
    ['"Search failed" without one', '', 'Search failed'],
  ])('shows a search error with %s, which the time-out later leaves alone', async (_, text, expected) => {
    await signInSearching({ hold: true })
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true })
    await searchMailboxes('report')
    report('1', text, 'searchError')
    await until(() => searchError.value !== null)
    await vi.advanceTimersByTimeAsync(SEARCH_TIMEOUT_MS)
    expect(searchState).toMatchObject({ loading: false, error: expected })
  })

  it('times out after 60 seconds without "finished"', async () => {
    await signInSearching({ hold: true })
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true })
    await searchMailboxes('report')
    await vi.advanceTimersByTimeAsync(SEARCH_TIMEOUT_MS - 100)
    expect(searchState).toMatchObject({ loading: true, error: null })
    await vi.advanceTimersByTimeAsync(100)
    expect(searchState).toMatchObject({ loading: false, error: 'Search timed out' })
  })

  it('ignores payloads that do not read and events of no task', async () => {
    await signInSearching({ hold: true })
    await searchMailboxes('report')
    report('1', 'not json')
    report('1', '[1,2]', 'searchResult')
    sim.queueEvent({ user: USER, xml: '<taskEvent eventName="searchError">no task</taskEvent>' })
    report('1', { mailbox: 'INBOX', count: 1 })
    await until(() => searchState.resultsCount === 1)
    expect(searchState).toMatchObject({ loading: true, error: null, results: [] })
  })
})

describe('search text from the user', () => {
  it.each([
    ['markup that would close the parameter', 'x</param></taskStart><taskKill taskRef="1"/><taskStart><param>'],
    ['JSON that would add a command', 'x","command":"fetchIndex","y":"'],
    ['entities and quotes', `&amp; 'a' "b" ]]> \\u0022`],
  ])('reaches the program unchanged as the filter, even with %s', async (_, filter) => {
    await signInSearching(
      {},
      {
        INBOX: [
          { uid: 1, subject: `about ${filter} here` },
          { uid: 2, subject: 'other' },
        ],
      },
    )
    await searchMailboxes(filter, 'Subject', [`Bob's "stuff"`, 'INBOX'])
    await searchDone()
    expect(tasks()).toHaveLength(1)
    expect(tasks()[0]!.param).not.toHaveProperty('command')
    expect(tasks()[0]!.param.query).toMatchObject({ filter, mailbox: [`Bob's "stuff"`, 'INBOX'] })
    expect(requests().filter((request) => request.startsWith('<taskKill'))).toEqual([])
    expect(shown()).toEqual(['INBOX:1'])
  })
})

function searchResultOf(mailbox: string, uid: string) {
  return {
    uid,
    mailbox,
    from: '',
    to: '',
    subject: 'kept',
    date: null,
    size: 0,
    flags: [],
    read: false,
    flagged: false,
    hasAttachment: false,
    labels: [],
  }
}
