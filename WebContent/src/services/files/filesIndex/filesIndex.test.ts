import 'fake-indexeddb/auto'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { initTARNELClient, type TARNELClient } from '../../core/tarnel'
import {
  closeFilesIndex,
  FETCH_FILES_INDEX_TIMEOUT_MS,
  fetchFilesIndexUpdate,
  FILES_REFRESH_DELAY_MS,
  filesIndexReady,
  filesIndexStatus,
  scheduleFilesIndexRefresh,
} from './filesIndex'

vi.mock('../../core/sqliteIndex/sqlJs', async (original) => (await import('../../../testing/sqlJs')).withTestSqlJs(original))

let client: TARNELClient
let request: ReturnType<typeof vi.fn>

beforeEach(() => {
  vi.useFakeTimers()
  client = initTARNELClient({ baseUrl: 'http://server.test' })
  request = vi.fn(() => new Promise(() => {}))
  client.request = request as unknown as TARNELClient['request']
})
afterEach(() => {
  closeFilesIndex()
  vi.useRealTimers()
})

const UPDATE = JSON.stringify({ type: 'filesIndexData', data: { added: [{ path: 'a.txt', name: 'a.txt' }] } })

it('asks the files index program once, 2000 ms after the last of two changes, even before the index exists', async () => {
  scheduleFilesIndexRefresh()
  await vi.advanceTimersByTimeAsync(FILES_REFRESH_DELAY_MS - 1)
  scheduleFilesIndexRefresh()
  await vi.advanceTimersByTimeAsync(FILES_REFRESH_DELAY_MS - 1)
  expect(request).not.toHaveBeenCalled()
  await vi.advanceTimersByTimeAsync(1)
  expect(request).toHaveBeenCalledExactlyOnceWith('taskStart', {
    programName: 'filesindex',
    body: '<param>{&quot;sessionid&quot;:&quot;&quot;,&quot;command&quot;:&quot;fetchFilesIndex&quot;}</param>',
  })
})

it('passes over an answer that names no task, and changes nothing when none comes in 60 seconds', async () => {
  const update = fetchFilesIndexUpdate(['a.txt'])
  expect(request.mock.calls[0]![1].body).toContain('&quot;knownPaths&quot;:&quot;a.txt&quot;')
  client.dispatchAsync({ _tagName: 'taskEvent', eventName: 'reportSearchResult', _text: UPDATE })
  await vi.advanceTimersByTimeAsync(FETCH_FILES_INDEX_TIMEOUT_MS - 1)
  expect(filesIndexReady.value).toBe(false)
  await vi.advanceTimersByTimeAsync(1)
  await update
  expect(filesIndexReady.value).toBe(false)
  expect(filesIndexStatus.lastRefresh).toBe(0)
})

it('only notes the time of an answer with nothing added or deleted', async () => {
  const update = fetchFilesIndexUpdate()
  client.dispatchAsync({
    _tagName: 'taskEvent',
    taskRef: '3',
    eventName: 'reportSearchResult',
    _text: '{"type":"filesIndexData","data":{"added":[],"deleted":[]}}',
  })
  await update
  expect(filesIndexReady.value).toBe(false)
  expect(filesIndexStatus.lastRefresh).toBeGreaterThan(0)
})
