// The contacts index against the simulated server: the download of
// contacts.db, the stored copy in the browser database and the search
// program's updates.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { buildContactsDb, storedCopyRows } from '../../../testing/indexFiles'
import { pointPageAt, SIM_WAIT, useSimulator } from '../../../testing/simulator'
import { deleteIndexFileDatabase, writeIndexFile } from '../../core/sqliteIndex/indexFileStore'
import { initTARNELClient, type TARNELClient } from '../../core/tarnel'
import {
  closeContactsIndex,
  contactsIndexReady,
  contactsIndexStatus,
  countContactsIndex,
  openContactsIndex,
  refreshContactsIndex,
  searchContactsIndex,
} from '.'

vi.mock('../../core/sqliteIndex/sqlJs', async (original) => (await import('../../../testing/sqlJs')).withTestSqlJs(original))

const sim = useSimulator()
let client: TARNELClient | null = null
const KEY = 'contacts.db:anna'
const CONTACTS_DB = 'private/index/contacts.db'

beforeEach(() => pointPageAt(sim.url))
afterEach(async () => {
  closeContactsIndex()
  client?.stopAsyncPoll()
  await client?.logout()
  client = null
  await deleteIndexFileDatabase()
})

async function signIn(): Promise<void> {
  sim.addUser({ userName: 'anna', password: 'pw' })
  sim.configure({ programs: ['multimailboxsearch'] })
  client = initTARNELClient({ baseUrl: sim.url })
  await client.login('anna', 'pw')
}

const ROWS = [
  { mailbox: 'Contacts', uid: '1', date: 1700000000, type: 'person', fullName: 'Zoe Park', emails: 'zoe@x, zp@y', phones: '+1 555' },
  { mailbox: 'Contacts', uid: '2', fullName: 'Adam Smith', organization: 'Acme', department: 'Sales' },
  { mailbox: 'Work:Team', uid: '7', type: 'group', fullName: 'Team', members: 'Ann <ann@x>, Bo <bo@x>' },
]

const downloads = () => sim.log.filter((entry) => entry.path.endsWith('/DOWNLOAD/private/index/contacts.db'))
const names = (mailbox: string) => searchContactsIndex(mailbox).map((row) => row.fullName)

const storedNames = async () => (await storedCopyRows(KEY, 'SELECT fullName FROM contacts ORDER BY fullName')).map((row) => String(row.fullName))

describe('opening the contacts index', () => {
  it('downloads contacts.db once, lists a mailbox by name, and opens the stored copy next time', async () => {
    await signIn()
    sim.putFile('anna', CONTACTS_DB, await buildContactsDb(ROWS))
    expect(await openContactsIndex()).toBe(true)
    expect(contactsIndexReady.value).toBe(true)
    expect(countContactsIndex()).toBe(3)
    expect(names('Contacts')).toEqual(['Adam Smith', 'Zoe Park'])
    expect(searchContactsIndex('Contacts')[1]).toEqual({
      mailbox: 'Contacts',
      uid: 1,
      date: 1700000000,
      type: 'person',
      fullName: 'Zoe Park',
      firstName: '',
      lastName: '',
      emails: 'zoe@x, zp@y',
      phones: '+1 555',
      organization: '',
      department: '',
      title: '',
      addresses: '',
      notes: '',
      birthday: '',
      website: '',
      members: '',
      flags: '',
    })
    expect(searchContactsIndex('Contacts')[0]).toMatchObject({ uid: 2, date: 0, type: 'person' })
    expect(searchContactsIndex('Contacts', 1)).toHaveLength(1)
    expect(searchContactsIndex('Work:Team')[0]).toMatchObject({ type: 'group', members: 'Ann <ann@x>, Bo <bo@x>' })
    expect(sim.log.some((entry) => entry.body.includes('fetchContactsIndex'))).toBe(false)

    closeContactsIndex()
    expect(contactsIndexReady.value).toBe(false)
    expect(searchContactsIndex('Contacts')).toEqual([])
    sim.clearLog()
    expect(await openContactsIndex()).toBe(true)
    expect(downloads()).toHaveLength(0)
    expect(names('Contacts')).toEqual(['Adam Smith', 'Zoe Park'])
    // Opening the stored copy asks for what changed since it was made.
    await vi.waitFor(() => expect(contactsIndexStatus.lastRefresh).toBeGreaterThan(0), SIM_WAIT)
  })

  it.each([
    ['has no contacts table', () => buildContactsDb([], { withoutTable: true })],
    ['is no database at all', async () => new TextEncoder().encode('x'.repeat(200))],
  ])('replaces a stored copy that %s by a fresh download', async (_, stored) => {
    await signIn()
    await writeIndexFile(KEY, await stored())
    sim.putFile('anna', CONTACTS_DB, await buildContactsDb(ROWS))
    expect(await openContactsIndex()).toBe(true)
    expect(downloads()).toHaveLength(1)
    expect(countContactsIndex()).toBe(3)
  })

  it.each([
    ['is missing', null],
    ['has 99 bytes', async () => (await buildContactsDb(ROWS)).slice(0, 99)],
    ['is no SQLite file', async () => new TextEncoder().encode('<html>' + ' '.repeat(200) + '</html>')],
  ])('stays closed with "Failed to load contacts index" when the download %s', async (_, bytes) => {
    await signIn()
    if (bytes) sim.putFile('anna', CONTACTS_DB, await bytes())
    expect(await openContactsIndex()).toBe(false)
    expect(contactsIndexReady.value).toBe(false)
    expect(contactsIndexStatus).toMatchObject({ loading: false, error: 'Failed to load contacts index' })
    expect(searchContactsIndex('Contacts')).toEqual([])
    expect(countContactsIndex()).toBe(0)
  })

  it('answers false to a second open while the first runs', async () => {
    await signIn()
    sim.putFile('anna', CONTACTS_DB, await buildContactsDb(ROWS))
    const first = openContactsIndex()
    expect(await openContactsIndex()).toBe(false)
    expect(await first).toBe(true)
  })
})

describe('refreshing the contacts index', () => {
  it('replaces changed contacts, adds new ones, drops deleted ones and saves the copy', async () => {
    await signIn()
    sim.putContacts('anna', 'Contacts', [
      { uid: 1, fullName: 'Zoe Park' },
      { uid: 2, fullName: 'Adam Smith' },
    ])
    sim.putContacts('anna', 'Work:Team', [{ uid: 7, type: 'group', fullName: 'Team' }])
    sim.putFile('anna', CONTACTS_DB, await buildContactsDb(ROWS))
    await openContactsIndex()

    sim.putContacts('anna', 'Contacts', [
      { uid: 1, fullName: 'Zoe Park-Lee', emails: 'zoe@x' },
      { uid: 3, fullName: "Seán O'Brien", date: 1700000500 },
    ])
    sim.removeContacts('anna', 'Contacts', [2])
    await refreshContactsIndex()

    const started = sim.log.find((entry) => entry.body.includes('fetchContactsIndex'))!
    expect(started.body).toContain('&quot;command&quot;:&quot;fetchContactsIndex&quot;,&quot;sinceUID&quot;:&quot;Contacts:2|Work:Team:7&quot;')
    expect(names('Contacts')).toEqual(["Seán O'Brien", 'Zoe Park-Lee'])
    expect(searchContactsIndex('Contacts')[0]).toMatchObject({ uid: 3, date: 1700000500, type: 'person' })
    expect(countContactsIndex()).toBe(3)
    expect(contactsIndexStatus.rowCount).toBe(3)
    expect(await storedNames()).toEqual(["Seán O'Brien", 'Team', 'Zoe Park-Lee'])
  })

  it('downloads the whole file again in place of an empty index, without asking the task', async () => {
    await signIn()
    sim.putFile('anna', CONTACTS_DB, await buildContactsDb([]))
    await openContactsIndex()
    sim.putFile('anna', CONTACTS_DB, await buildContactsDb(ROWS))
    await refreshContactsIndex()
    expect(countContactsIndex()).toBe(3)
    expect(await storedNames()).toHaveLength(3)
    expect(sim.log.some((entry) => entry.body.includes('fetchContactsIndex'))).toBe(false)
  })

  it('keeps the index as it was when the search program is missing', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    client = initTARNELClient({ baseUrl: sim.url })
    await client.login('anna', 'pw')
    sim.putFile('anna', CONTACTS_DB, await buildContactsDb(ROWS))
    await openContactsIndex()
    await refreshContactsIndex()
    expect(countContactsIndex()).toBe(3)
    expect(contactsIndexStatus.lastRefresh).toBe(0)
  })
})
