import 'fake-indexeddb/auto'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { buildContactsDb } from '../../../testing/indexFiles'
import { deleteIndexFileDatabase, writeIndexFile } from '../../core/sqliteIndex/indexFileStore'
import { initTARNELClient, type TARNELClient } from '../../core/tarnel'
import {
  closeContactsIndex,
  CONTACTS_REFRESH_DELAY_MS,
  countContactsIndex,
  FETCH_CONTACTS_INDEX_TIMEOUT_MS,
  openContactsIndex,
  refreshContactsIndex,
  scheduleContactsIndexRefresh,
} from './contactsIndex'
import { contactsIndexStatus } from '.'

vi.mock('../../core/sqliteIndex/sqlJs', async (original) => (await import('../../../testing/sqlJs')).withTestSqlJs(original))

let client: TARNELClient
let request: ReturnType<typeof vi.fn>

beforeEach(async () => {
  client = initTARNELClient({ baseUrl: 'http://server.test' })
  // The refresh that opening the stored copy starts finds no program and ends at once.
  request = vi.fn(async () => Promise.reject(new Error('Program multimailboxsearch not found')))
  client.request = request as unknown as TARNELClient['request']
  await writeIndexFile(
    'contacts.db',
    await buildContactsDb([
      { mailbox: 'Contacts', uid: '1' },
      { mailbox: 'Contacts', uid: '2' },
    ]),
  )
  expect(await openContactsIndex()).toBe(true)
  await vi.waitFor(() => expect(request).toHaveBeenCalledOnce())
  request.mockReset()
  request.mockImplementation(() => new Promise(() => {}))
  vi.useFakeTimers()
})
afterEach(async () => {
  closeContactsIndex()
  vi.useRealTimers()
  await deleteIndexFileDatabase()
})

it('asks for the changes once, 2000 ms after the last of two writes', async () => {
  scheduleContactsIndexRefresh()
  await vi.advanceTimersByTimeAsync(CONTACTS_REFRESH_DELAY_MS - 500)
  scheduleContactsIndexRefresh()
  await vi.advanceTimersByTimeAsync(CONTACTS_REFRESH_DELAY_MS - 1)
  expect(request).not.toHaveBeenCalled()
  await vi.advanceTimersByTimeAsync(1)
  expect(request).toHaveBeenCalledExactlyOnceWith('taskStart', {
    programName: 'multimailboxsearch',
    body: '<param>{&quot;sessionid&quot;:&quot;&quot;,&quot;command&quot;:&quot;fetchContactsIndex&quot;,&quot;sinceUID&quot;:&quot;Contacts:2&quot;}</param>',
  })
})

it('drops a pending refresh when the index closes, and schedules none while closed', async () => {
  scheduleContactsIndexRefresh()
  closeContactsIndex()
  scheduleContactsIndexRefresh()
  await vi.advanceTimersByTimeAsync(CONTACTS_REFRESH_DELAY_MS)
  expect(request).not.toHaveBeenCalled()
})

it('takes only an answer that names its task, and changes nothing when none comes in 30 seconds', async () => {
  const refresh = refreshContactsIndex()
  client.dispatchAsync({
    _tagName: 'taskEvent',
    eventName: 'reportSearchResult',
    _text: '{"type":"contactsIndexData","data":{"deleted":{"Contacts":[1,2]}}}',
  })
  await vi.advanceTimersByTimeAsync(FETCH_CONTACTS_INDEX_TIMEOUT_MS)
  await refresh
  expect(countContactsIndex()).toBe(2)
  expect(contactsIndexStatus.lastRefresh).toBe(0)
})

it('applies the first answer that names its task', async () => {
  vi.useRealTimers() // the browser database saves the copy on real timers
  const refresh = refreshContactsIndex()
  client.dispatchAsync({
    _tagName: 'taskEvent',
    taskRef: '4',
    eventName: 'reportSearchResult',
    data: JSON.stringify({ type: 'contactsIndexData', data: '{"deleted":{"Contacts":[2,"x",99]}}' }),
  })
  await refresh
  expect(countContactsIndex()).toBe(1)
  expect(contactsIndexStatus.lastRefresh).toBeGreaterThan(0)
})
