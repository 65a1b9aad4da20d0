import 'fake-indexeddb/auto'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { buildMailDb, sqlJsForTests } from '../../../testing/sqlJs'
import { readIndexFile, writeIndexFile } from '../../core/sqliteIndex/indexFileStore'
import { initTARNELClient, type TARNELClient } from '../../core/tarnel'
import { closeMailIndex, deleteMailIndexDb, REFRESH_DELAY_MS, scheduleMailIndexRefresh } from './mailIndex'
import { mailIndexReady, setIndexDatabase } from './mailIndexState'

let request: ReturnType<typeof vi.fn>

beforeEach(async () => {
  const client = initTARNELClient({ baseUrl: 'http://server.test' })
  request = vi.fn(() => new Promise(() => {}))
  client.request = request as unknown as TARNELClient['request']
  const SQL = await sqlJsForTests()
  setIndexDatabase(new SQL.Database(await buildMailDb({ rows: [{ mailbox: 'INBOX', uid: 1 }] })))
  vi.useFakeTimers()
})
afterEach(() => {
  closeMailIndex()
  vi.useRealTimers()
})

it('asks for the changes once, 2000 ms after the last of several mailbox changes', async () => {
  scheduleMailIndexRefresh()
  await vi.advanceTimersByTimeAsync(REFRESH_DELAY_MS - 500)
  scheduleMailIndexRefresh()
  await vi.advanceTimersByTimeAsync(REFRESH_DELAY_MS - 1)
  expect(request).not.toHaveBeenCalled()
  await vi.advanceTimersByTimeAsync(1)
  expect(request).toHaveBeenCalledExactlyOnceWith('taskStart', expect.objectContaining({ programName: 'multimailboxsearch' }))
})

it('drops a pending refresh when the index closes', async () => {
  scheduleMailIndexRefresh()
  closeMailIndex()
  expect(mailIndexReady.value).toBe(false)
  await vi.advanceTimersByTimeAsync(REFRESH_DELAY_MS)
  expect(request).not.toHaveBeenCalled()
})

it('deletes the stored copies with the browser database', async () => {
  vi.useRealTimers()
  await writeIndexFile('mail.db', new Uint8Array([1]))
  await deleteMailIndexDb()
  expect(mailIndexReady.value).toBe(false)
  expect(await readIndexFile('mail.db')).toBeNull()
})
