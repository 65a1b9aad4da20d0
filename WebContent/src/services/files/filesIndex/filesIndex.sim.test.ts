// The files index against the simulated server: the download of files.db,
// the stored copy in the browser database and the "filesindex" program's
// updates from the user's storage.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { buildFilesDb, storedCopyRows } from '../../../testing/indexFiles'
import { pointPageAt, useSimulator, SIM_WAIT } from '../../../testing/simulator'
import { deleteIndexFileDatabase, writeIndexFile } from '../../core/sqliteIndex/indexFileStore'
import { initTARNELClient, type TARNELClient } from '../../core/tarnel'
import {
  closeFilesIndex,
  countFilesIndex,
  filesIndexLastUpdate,
  filesIndexReady,
  filesIndexStatus,
  listFolderFromIndex,
  listMySharesFromIndex,
  openFilesIndex,
  removeFromFilesIndex,
  searchFilesIndex,
  updateFilesIndex,
} from '.'

vi.mock('../../core/sqliteIndex/sqlJs', async (original) => (await import('../../../testing/sqlJs')).withTestSqlJs(original))

const sim = useSimulator()
let client: TARNELClient | null = null
const KEY = 'files.db:anna'
const FILES_DB = 'private/index/files.db'

beforeEach(() => pointPageAt(sim.url))
afterEach(async () => {
  closeFilesIndex()
  client?.stopAsyncPoll()
  await client?.logout()
  client = null
  await deleteIndexFileDatabase()
})

/** Signs in with a storage of two documents; files.db, when given, is the server's copy. */
async function signIn(filesDb?: Uint8Array): Promise<void> {
  sim.addUser({ userName: 'anna', password: 'pw' })
  sim.configure({ programs: ['filesindex'] })
  sim.putFile('anna', 'Docs/report 2024.txt', 'quarterly figures')
  sim.putFile('anna', 'Docs/budget.xlsx', 'xlsx bytes')
  if (filesDb) sim.putFile('anna', FILES_DB, filesDb)
  client = initTARNELClient({ baseUrl: sim.url })
  await client.login('anna', 'pw')
}

/** The server's copy as it was built before "Docs/budget.xlsx" was stored. */
const SERVER_COPY = () =>
  buildFilesDb([
    { path: 'Docs', name: 'Docs', is_directory: '1', size: '0', acl: '[]', parent_path: '' },
    { path: 'Docs/report 2024.txt', name: 'report 2024.txt', extension: 'txt', is_directory: '0', size: '17', acl: '[]', parent_path: 'Docs' },
  ])

const downloads = () => sim.log.filter((entry) => entry.path.endsWith('/DOWNLOAD/private/index/files.db'))
const names = (entries: { name: string }[]) => entries.map((entry) => entry.name)
const fetches = () => sim.log.filter((entry) => entry.body.includes('fetchFilesIndex'))

const storedPaths = async () => (await storedCopyRows(KEY, 'SELECT path FROM files ORDER BY path')).map((row) => String(row.path))
/** The index shows an update before its copy is stored: the stored copy follows shortly after. */
const storedPathsBecome = (paths: string[]) => vi.waitFor(async () => expect(await storedPaths()).toEqual(paths), SIM_WAIT)

describe('opening the files index', () => {
  it('downloads files.db, adds what the program reports, keeps the copy and opens it next time', async () => {
    await signIn(await SERVER_COPY())
    const updatedBefore = filesIndexLastUpdate.value
    expect(await openFilesIndex()).toBe(true)
    expect(filesIndexReady.value).toBe(true)
    await vi.waitFor(() => expect(filesIndexLastUpdate.value).toBeGreaterThan(updatedBefore), SIM_WAIT)
    expect(fetches()[0]!.body).toContain('&quot;knownPaths&quot;:&quot;Docs|Docs/report 2024.txt&quot;')
    expect(names(listFolderFromIndex('Docs'))).toEqual(['budget.xlsx', 'report 2024.txt'])
    expect(names(listFolderFromIndex(''))).toEqual(['Docs'])
    expect(names(searchFilesIndex('budg'))).toEqual(['budget.xlsx'])
    expect(countFilesIndex()).toBe(3)
    await storedPathsBecome(['Docs', 'Docs/budget.xlsx', 'Docs/report 2024.txt'])

    closeFilesIndex()
    expect(filesIndexReady.value).toBe(false)
    expect(searchFilesIndex('budg')).toEqual([])
    sim.clearLog()
    expect(await openFilesIndex()).toBe(true)
    expect(downloads()).toHaveLength(0)
    expect(countFilesIndex()).toBe(3)
    await vi.waitFor(() => expect(fetches()).toHaveLength(1), SIM_WAIT)
  })

  it('replaces a stored copy without the files table by the server copy', async () => {
    await signIn(await SERVER_COPY())
    await writeIndexFile(KEY, await buildFilesDb([], { withoutTable: true }))
    expect(await openFilesIndex()).toBe(true)
    expect(downloads()).toHaveLength(1)
  })

  it.each([
    ['is missing', null],
    ['has 99 bytes', async () => (await SERVER_COPY()).slice(0, 99)],
    ['is no SQLite file', async () => new TextEncoder().encode('<html>' + ' '.repeat(200) + '</html>')],
  ])('answers false when the server copy %s, and builds the index from the program', async (_, bytes) => {
    await signIn(bytes ? await bytes() : undefined)
    expect(await openFilesIndex()).toBe(false)
    expect(filesIndexReady.value).toBe(false)
    expect(filesIndexStatus).toMatchObject({ loading: false, error: '' })
    await vi.waitFor(() => expect(filesIndexReady.value).toBe(true), SIM_WAIT)
    expect(fetches()[0]!.body).not.toContain('knownPaths')
    expect(names(searchFilesIndex('quarterly'))).toEqual(['report 2024.txt'])
    await storedPathsBecome(['Docs', 'Docs/budget.xlsx', 'Docs/report 2024.txt'])
  })

  it('answers false to a second open while the first runs', async () => {
    await signIn(await SERVER_COPY())
    const first = openFilesIndex()
    expect(await openFilesIndex()).toBe(false)
    expect(await first).toBe(true)
  })
})

describe('updating the files index', () => {
  it('replaces changed entries, drops removed ones and lists shares from the access lists and link keys', async () => {
    await signIn(await SERVER_COPY())
    await openFilesIndex()
    await vi.waitFor(() => expect(countFilesIndex()).toBe(3), SIM_WAIT)

    sim.putFile('anna', 'Docs/report 2024.txt', 'quarterly figures, revised')
    sim.configureStorage('anna', { acl: { Docs: [['bob', 'lrs']], 'Docs/budget.xlsx': [['cy', 'lr']] }, accessPwd: { 'Docs/budget.xlsx': 'k7' } })
    await updateFilesIndex()
    expect(searchFilesIndex('report')[0]).toMatchObject({ size: 26 })
    expect(countFilesIndex()).toBe(3)
    expect(listMySharesFromIndex()).toEqual([
      { path: 'Docs', name: 'Docs', isDirectory: true, acl: [{ identity: 'bob', rights: 'lrs' }], accessKey: '', parentPath: '' },
      {
        path: 'Docs/budget.xlsx',
        name: 'budget.xlsx',
        isDirectory: false,
        acl: [{ identity: 'cy', rights: 'lr' }],
        accessKey: 'k7',
        parentPath: 'Docs',
      },
    ])
  })

  it('takes the added and deleted entries from the file an answer names', async () => {
    await signIn(await SERVER_COPY())
    sim.configure({ filesIndex: { addedFile: true } })
    await writeIndexFile(KEY, await buildFilesDb([{ path: 'gone.txt', name: 'gone.txt', parent_path: '' }]))
    await openFilesIndex()
    await vi.waitFor(() => expect(names(listFolderFromIndex(''))).toEqual(['Docs']), SIM_WAIT)
    expect(sim.log.some((entry) => entry.path.endsWith('/DOWNLOAD/private/index/files-added.json'))).toBe(true)
    await storedPathsBecome(['Docs', 'Docs/budget.xlsx', 'Docs/report 2024.txt'])
  })

  it('removes an entry, with or without a leading "/", from the index and the stored copy', async () => {
    await signIn(await SERVER_COPY())
    await openFilesIndex()
    await vi.waitFor(() => expect(countFilesIndex()).toBe(3), SIM_WAIT)
    removeFromFilesIndex('/Docs/budget.xlsx')
    removeFromFilesIndex('Docs/report 2024.txt')
    expect(names(listFolderFromIndex('Docs'))).toEqual([])
    await storedPathsBecome(['Docs'])
  })

  it('lets an update that comes after the index closed change nothing', async () => {
    await signIn()
    const update = updateFilesIndex()
    closeFilesIndex()
    await update
    expect(filesIndexReady.value).toBe(false)
    expect(countFilesIndex()).toBe(0)
  })
})
