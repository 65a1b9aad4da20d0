import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { initTARNELClient, type TARNELClient } from '../../core/tarnel'
import { FETCH_INDEX_TIMEOUT_MS, fetchIndexUpdate } from './fetchIndexTask'

const PARAM = { sessionid: 's1', command: 'fetchIndex' as const, sinceUID: 'INBOX:2', knownUIDs: 'INBOX:1,2' }
let client: TARNELClient
let request: ReturnType<typeof vi.fn>

beforeEach(() => {
  vi.useFakeTimers()
  client = initTARNELClient({ baseUrl: 'http://server.test' })
  request = vi.fn(async () => ({ id: 'req_1', data: [] }))
  client.request = request as unknown as TARNELClient['request']
})
afterEach(() => vi.useRealTimers())

const taskEvent = (attributes: Record<string, string>) => client.dispatchAsync({ _tagName: 'taskEvent', ...attributes })
const listeners = () => (client as unknown as { asyncHandlers: Map<string, unknown[]> }).asyncHandlers.get('taskEvent') ?? []

describe('asking the search program for index changes', () => {
  it('listens first, then starts the program with the escaped parameter', async () => {
    const answer = fetchIndexUpdate(PARAM)
    expect(listeners()).toHaveLength(1)
    expect(request).toHaveBeenCalledWith('taskStart', {
      programName: 'multimailboxsearch',
      body: '<param>{&quot;sessionid&quot;:&quot;s1&quot;,&quot;command&quot;:&quot;fetchIndex&quot;,&quot;sinceUID&quot;:&quot;INBOX:2&quot;,&quot;knownUIDs&quot;:&quot;INBOX:1,2&quot;}</param>',
    })
    taskEvent({ eventName: 'reportSearchResult', _text: '{"type":"indexData","data":{"deleted":{"INBOX":[1]}}}' })
    expect(await answer).toEqual({ deleted: { INBOX: [1] } })
    expect(listeners()).toHaveLength(0)
  })

  it('passes over other events and unreadable payloads, and reads the data attribute and JSON text', async () => {
    const answer = fetchIndexUpdate(PARAM)
    taskEvent({ taskID: '1', event: 'started' })
    taskEvent({ eventName: 'reportSearchResult', _text: '{"type":"searchResult","data":{}}' })
    taskEvent({ eventName: 'reportSearchResult', _text: 'not json' })
    taskEvent({ eventName: 'reportSearchResult', data: JSON.stringify({ type: 'indexData', data: '{"addedFile":"index/a.json"}' }) })
    expect(await answer).toEqual({ addedFile: 'index/a.json' })
  })

  it('gives up after 30 seconds without an answer', async () => {
    const answer = fetchIndexUpdate(PARAM)
    const outcome = expect(answer).rejects.toThrow('fetchIndex timeout')
    await vi.advanceTimersByTimeAsync(FETCH_INDEX_TIMEOUT_MS - 1)
    expect(listeners()).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    await outcome
    expect(listeners()).toHaveLength(0)
  })

  it('stops at once when the program cannot start', async () => {
    request.mockRejectedValueOnce(new Error('Program multimailboxsearch not found'))
    await expect(fetchIndexUpdate(PARAM)).rejects.toThrow('Program multimailboxsearch not found')
    expect(listeners()).toHaveLength(0)
  })
})
