import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { deleteCacheDb, openCacheDb, requestResult, STORE, transactionDone } from './cacheDb'
import { dbGetEmail, dbRefreshEmailInUI, dbUpdateFlags, type FlaggedRow, type FlaggedSearchRow } from './indexEntries'
import { decryptRecord, forgetCacheUser, setCacheUsername } from './recordEncoding'

async function putEntry(entry: Record<string, unknown>): Promise<void> {
  const db = await openCacheDb()
  const transaction = db.transaction(STORE.emailIndex, 'readwrite')
  transaction.objectStore(STORE.emailIndex).put(entry)
  await transactionDone(transaction)
}

async function readEntry(id: string): Promise<Record<string, unknown>> {
  const db = await openCacheDb()
  return (await requestResult(db.transaction(STORE.emailIndex).objectStore(STORE.emailIndex).get(id))) as Record<string, unknown>
}

const entry = (uid: string, username = 'anna') => ({
  id: 'INBOX:' + uid,
  username,
  folder: 'INBOX',
  uid,
  subjectLower: 'hello',
  flags: ['$HasAttachment'],
  read: false,
  flagged: true,
  hasAttachment: true,
  labels: [],
})

beforeEach(() => setCacheUsername('anna'))

afterEach(async () => {
  forgetCacheUser()
  await deleteCacheDb()
})

describe('index entry flags', () => {
  it('derives the states from the flags and keeps the labels encoded', async () => {
    await putEntry(entry('5'))
    expect(await dbUpdateFlags('INBOX', '5', ['Seen', '$Label2', '-Flagged', 'Answered', 'Redirected', 'Junk'])).toBe(true)
    const stored = await readEntry('INBOX:5')
    expect(stored).toMatchObject({
      flags: ['Seen', '$Label2', '-Flagged', 'Answered', 'Redirected', 'Junk'],
      read: true,
      flagged: false,
      answered: true,
      forwarded: true,
      draft: false,
      junk: true,
      deleted: false,
      hasAttachment: true,
      subjectLower: 'hello',
    })
    expect(stored.labels).toHaveLength(1)
    expect(stored.labels).not.toContain('$Label2')
    expect(decryptRecord((stored.labels as string[])[0])).toBe('$Label2')
    expect(await dbGetEmail('INBOX', '5')).toEqual({ flags: stored.flags, read: true, flagged: false, labels: ['$Label2'] })
  })

  it.each([
    ['no entry', null, '9'],
    ['an entry of another user', 'bert', '5'],
    ['no cache user', undefined, '5'],
  ])('answers false and changes nothing on screen for %s', async (_, owner, uid) => {
    await putEntry(entry('5', owner ?? 'anna'))
    if (owner === undefined) forgetCacheUser()
    const before = await readEntry('INBOX:5')
    expect(await dbUpdateFlags('INBOX', uid, ['Seen'])).toBe(false)
    expect(await readEntry('INBOX:5')).toEqual(before)
    const shown: FlaggedRow[] = [{ uid, flags: [], read: false, flagged: false }]
    await dbRefreshEmailInUI('INBOX', uid, shown)
    expect(shown).toEqual([{ uid, flags: [], read: false, flagged: false }])
  })

  it('copies the stored flags into the shown row and the search result of that mailbox', async () => {
    await putEntry(entry('5'))
    await dbUpdateFlags('INBOX', '5', ['Seen', 'Flagged'])
    const shown: FlaggedRow[] = [{ uid: '4' }, { uid: '5', flags: [], read: false, flagged: false }]
    const results: FlaggedSearchRow[] = [
      { uid: '5', mailbox: 'Sent', read: false },
      { uid: '5', mailbox: 'INBOX', read: false },
    ]
    await dbRefreshEmailInUI('INBOX', '5', shown, results)
    expect(shown).toEqual([{ uid: '4' }, { uid: '5', flags: ['Seen', 'Flagged'], read: true, flagged: true }])
    expect(results).toEqual([
      { uid: '5', mailbox: 'Sent', read: false },
      { uid: '5', mailbox: 'INBOX', flags: ['Seen', 'Flagged'], read: true, flagged: true },
    ])
  })

  it('leaves out labels that do not decode', async () => {
    await putEntry({ ...entry('5'), labels: ['***'] })
    expect((await dbGetEmail('INBOX', '5'))?.labels).toEqual([])
  })
})
