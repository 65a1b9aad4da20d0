// The mail index against the simulated server: the download of mail.db, the
// stored copy in the browser database and the search program's updates.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { storedCopyRows } from '../../../testing/indexFiles'
import { buildMailDb, type MailDbSpec } from '../../../testing/sqlJs'
import { pointPageAt, SIM_WAIT, useSimulator } from '../../../testing/simulator'
import { readIndexFile, writeIndexFile } from '../../core/sqliteIndex/indexFileStore'
import { initTARNELClient, type TARNELClient } from '../../core/tarnel'
import {
  closeMailIndex,
  countMailIndex,
  deleteMailIndexDb,
  getMailIndexStatus,
  openMailIndex,
  refreshMailIndex,
  removeFromMailIndex,
  searchMailIndex,
  mailIndexReady,
} from '.'
import { indexState } from './mailIndexState'

vi.mock('../../core/sqliteIndex/sqlJs', async (original) => (await import('../../../testing/sqlJs')).withTestSqlJs(original))

const sim = useSimulator()
let client: TARNELClient | null = null
const KEY = 'mail.db:anna'
const MAIL_DB = 'private/index/mail.db'

beforeEach(() => pointPageAt(sim.url))
afterEach(async () => {
  client?.stopAsyncPoll()
  await client?.logout()
  client = null
  await deleteMailIndexDb()
})

async function signIn(mailboxes: Record<string, unknown[]> = {}, mailIndex: Record<string, boolean> = {}): Promise<void> {
  sim.addUser({ userName: 'anna', password: 'pw', mailboxes })
  sim.configure({ programs: ['multimailboxsearch'], mailIndex })
  client = initTARNELClient({ baseUrl: sim.url })
  await client.login('anna', 'pw')
}

const TWO_MESSAGES: MailDbSpec = {
  rows: [
    { mailbox: 'INBOX', uid: 1, subject: 'quarterly report', date: 1700000000, flags: 'Seen' },
    { mailbox: 'INBOX', uid: 2, subject: 'lunch plans', date: 1700000100, attachments: 'menu.pdf' },
  ],
  attachmentRows: [{ mailbox: 'INBOX', uid: 2, filename: 'menu.pdf', extension: 'pdf', content: 'soup' }],
}

const downloads = () => sim.log.filter((entry) => entry.path.endsWith('/DOWNLOAD/private/index/mail.db'))
const subjects = (query: string) => searchMailIndex(query).map((result) => result.subject)

/** The number of rows in the copy kept in the browser database. */
async function storedRowCount(): Promise<number> {
  return Number((await storedCopyRows(KEY, 'SELECT COUNT(*) AS n FROM mail'))[0]!.n)
}

describe('opening the index', () => {
  it('downloads mail.db once, keeps it, and opens the stored copy next time', async () => {
    await signIn({
      INBOX: [
        { uid: 1, subject: 'quarterly report' },
        { uid: 2, subject: 'lunch plans' },
      ],
    })
    sim.putFile('anna', MAIL_DB, await buildMailDb(TWO_MESSAGES))
    expect(await openMailIndex()).toBe(true)
    expect(mailIndexReady.value).toBe(true)
    expect(countMailIndex()).toBe(2)
    expect(subjects('report')).toEqual(['quarterly report'])
    expect(await readIndexFile(KEY)).not.toBeNull()

    closeMailIndex()
    expect(mailIndexReady.value).toBe(false)
    expect(countMailIndex()).toBe(0)
    sim.clearLog()
    expect(await openMailIndex()).toBe(true)
    expect(downloads()).toHaveLength(0)
    expect(countMailIndex()).toBe(2)
  })

  it.each([
    ['lacks the size column', { ...TWO_MESSAGES, withoutSize: true }],
    ['has a row without mailbox', { rows: [...TWO_MESSAGES.rows!, { mailbox: null, uid: 9 }] }],
    ['holds the older flag mask with underscores', { rows: [{ mailbox: 'INBOX', uid: 1, flags: 'S_F_________________' }] }],
    ['has an attachments table without content', { ...TWO_MESSAGES, attachmentsTable: 'withoutContent' as const }],
    ['has no attachments table', { ...TWO_MESSAGES, attachmentsTable: 'none' as const }],
  ])('replaces a stored copy that %s by a fresh download', async (_, stored) => {
    await signIn()
    await writeIndexFile(KEY, await buildMailDb(stored))
    sim.putFile('anna', MAIL_DB, await buildMailDb(TWO_MESSAGES))
    expect(await openMailIndex()).toBe(true)
    expect(downloads()).toHaveLength(1)
    expect(countMailIndex()).toBe(2)
  })

  it('replaces stored bytes that are no database at all', async () => {
    await signIn()
    await writeIndexFile(KEY, new TextEncoder().encode('x'.repeat(200)))
    sim.putFile('anna', MAIL_DB, await buildMailDb(TWO_MESSAGES))
    expect(await openMailIndex()).toBe(true)
    expect(countMailIndex()).toBe(2)
  })

  it.each([
    ['is missing', null],
    ['has 99 bytes', async () => (await buildMailDb(TWO_MESSAGES)).slice(0, 99)],
    ['is no SQLite file', async () => new TextEncoder().encode('<html>' + ' '.repeat(200) + '</html>')],
  ])('fails with "Failed to load index" when the download %s', async (_, bytes) => {
    await signIn()
    if (bytes) sim.putFile('anna', MAIL_DB, await bytes())
    expect(await openMailIndex()).toBe(false)
    expect(getMailIndexStatus()).toMatchObject({ ready: false, loading: false, error: 'Failed to load index' })
    expect(searchMailIndex('report')).toEqual([])
  })

  it('answers false to a second open while the first runs, and drops an open that a logout overtook', async () => {
    await signIn()
    sim.putFile('anna', MAIL_DB, await buildMailDb(TWO_MESSAGES))
    const first = openMailIndex()
    expect(await openMailIndex()).toBe(false)
    closeMailIndex()
    expect(await first).toBe(false)
    expect(mailIndexReady.value).toBe(false)
    expect(indexState.db).toBeNull()
  })
})

describe('refreshing the index', () => {
  const SERVER_NOW = {
    INBOX: [
      { uid: 1, subject: 'quarterly report' },
      {
        uid: 3,
        subject: 'budget draft',
        from: 'Bo <bo@x>',
        date: '20231114T221320',
        flags: ['Flagged'],
        body: 'numbers',
        attachments: [{ filename: 'Budget.XLSX', content: 'Totals per region' }],
      },
    ],
  }

  it.each([
    ['in the event', {}],
    ['in a file the event names', { addedFile: true }],
    ['as JSON text', { dataAsText: true }],
  ])('applies added and removed messages sent %s and saves the copy', async (_, mode) => {
    await signIn(SERVER_NOW, mode)
    await writeIndexFile(KEY, await buildMailDb(TWO_MESSAGES))
    await openMailIndex()
    await refreshMailIndex()

    const started = sim.log.find((entry) => entry.body.includes('fetchIndex'))!
    expect(started.body).toContain('&quot;sinceUID&quot;:&quot;INBOX:2&quot;,&quot;knownUIDs&quot;:&quot;INBOX:1,2&quot;')
    expect(subjects('lunch')).toEqual([])
    const [budget] = searchMailIndex('numbers')
    expect(budget).toMatchObject({
      uid: '3',
      mailbox: 'INBOX',
      subject: 'budget draft',
      from: 'Bo <bo@x>',
      flagged: true,
      read: false,
      hasAttachment: true,
    })
    expect(budget!.date!.getTime()).toBe(1700000000000)
    expect(searchMailIndex('xlsx', { field: 'AttachmentName' }).map((r) => r.uid)).toEqual(['3'])
    expect(searchMailIndex('per region', { field: 'Attachment' }).map((r) => r.uid)).toEqual(['3'])
    expect(getMailIndexStatus().lastRefresh).toBeGreaterThan(0)

    expect(await storedRowCount()).toBe(2)
  })

  it('downloads a fresh copy in place of an index that holds no mailbox', async () => {
    await signIn()
    sim.putFile('anna', MAIL_DB, await buildMailDb({}))
    await openMailIndex()
    expect(countMailIndex()).toBe(0)
    sim.putFile('anna', MAIL_DB, await buildMailDb(TWO_MESSAGES))
    await refreshMailIndex()
    expect(countMailIndex()).toBe(2)
    expect(sim.log.some((entry) => entry.body.includes('fetchIndex'))).toBe(false)
  })

  it('keeps the copy as it was when the search program is missing', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    client = initTARNELClient({ baseUrl: sim.url })
    await client.login('anna', 'pw')
    sim.putFile('anna', MAIL_DB, await buildMailDb(TWO_MESSAGES))
    await openMailIndex()
    await refreshMailIndex()
    expect(countMailIndex()).toBe(2)
    expect(getMailIndexStatus().lastRefresh).toBe(0)
  })

  it('removes one message, and its attachment rows, from the index and the stored copy', async () => {
    await signIn()
    sim.putFile('anna', MAIL_DB, await buildMailDb(TWO_MESSAGES))
    await openMailIndex()
    removeFromMailIndex('INBOX', '2')
    expect(subjects('lunch')).toEqual([])
    expect(searchMailIndex('pdf', { field: 'AttachmentName' })).toEqual([])
    await vi.waitFor(async () => expect(await storedRowCount()).toBe(1), SIM_WAIT)
  })
})
