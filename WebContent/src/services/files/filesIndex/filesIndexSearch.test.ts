import { beforeEach, describe, expect, it } from 'vitest'
import { buildFilesDb } from '../../../testing/indexFiles'
import { sqlJsForTests } from '../../../testing/sqlJs'
import type { SqlDatabase } from '../../core/sqliteIndex/sqlJs'
import { applyFilesUpdate, allPaths } from './filesIndexRows'
import { folderEntries, searchEntries, sharedEntries } from './filesIndexSearch'

const BOB_READS = '[{"identity":"bob@x","rights":"lrs"}]'
const ROWS = [
  { path: 'Docs', name: 'Docs', is_directory: '1', size: '0', acl: BOB_READS, parent_path: '' },
  {
    path: 'Docs/report 2024 draft.docx',
    name: 'report 2024 draft.docx',
    extension: 'docx',
    is_directory: '0',
    size: '2048',
    acl: '[]',
    access_key: 'k9',
    parent_path: 'Docs',
  },
  {
    path: 'Docs/reporting.xlsx',
    name: 'reporting.xlsx',
    is_directory: '0',
    size: 'n/a',
    acl: 'not json',
    content_keywords: 'revenue 2024',
    parent_path: 'Docs',
  },
  { path: 'Docs/archive', name: 'archive', is_directory: '1', acl: '[]', parent_path: 'Docs' },
  { path: 'Docs/Zeta.txt', name: 'Zeta.txt', is_directory: '0', acl: '[]', parent_path: 'Docs' },
  { path: 'Docs/alpha.txt', name: 'alpha.txt', is_directory: '0', acl: BOB_READS, access_key: 'k1', parent_path: 'Docs' },
  { path: 'secret.txt', name: 'secret.txt', is_directory: '0', acl: '[]', content_keywords: 'payroll', parent_path: '' },
]

let db: SqlDatabase
beforeEach(async () => {
  const SQL = await sqlJsForTests()
  db = new SQL.Database(await buildFilesDb(ROWS))
})

const paths = (entries: { path: string }[]) => entries.map((entry) => entry.path)

describe('searching the files index', () => {
  it('searches every word as a prefix, in name, path and content words', () => {
    expect(paths(searchEntries(db, 'report (2024) AND draft*', 200))).toEqual(['Docs/report 2024 draft.docx'])
    expect(paths(searchEntries(db, 'report', 200))).toEqual(['Docs/report 2024 draft.docx', 'Docs/reporting.xlsx'])
    expect(paths(searchEntries(db, 'revenue', 200))).toEqual(['Docs/reporting.xlsx'])
    expect(searchEntries(db, 'report', 1)).toHaveLength(1)
  })

  it.each([
    ['only operators', 'AND NOT'],
    ['only syntax', '"* ( ) :'],
  ])('answers nothing for %s', (_, query) => {
    expect(searchEntries(db, query, 200)).toEqual([])
  })

  it.each([
    ['a column filter', 'secret:payroll', ['secret.txt']],
    ['an unbalanced quote', '"payroll', ['secret.txt']],
    ['an anchor and a proximity operator', '^report NEAR/2 draft', ['Docs/report 2024 draft.docx']],
    ['a negation', 'report -draft', ['Docs/report 2024 draft.docx']],
    ['SQL text', "x'; DROP TABLE files; --", []],
  ])('reads the words of %s as plain words', (_, query, expected) => {
    expect(paths(searchEntries(db, query, 200))).toEqual(expected)
    expect(allPaths(db)).toHaveLength(ROWS.length)
  })

  it('reads rows into entries, with unreadable sizes and access lists as 0 and none', () => {
    const [reporting] = searchEntries(db, 'revenue', 200)
    expect(reporting).toEqual({
      path: 'Docs/reporting.xlsx',
      name: 'reporting.xlsx',
      extension: '',
      isDirectory: false,
      size: 0,
      dateModified: '',
      dateCreated: '',
      acl: [],
      accessKey: '',
      contentKeywords: 'revenue 2024',
      parentPath: 'Docs',
    })
    expect(searchEntries(db, 'draft', 200)[0]).toMatchObject({ size: 2048, accessKey: 'k9', isDirectory: false })
  })
})

describe('listing from the files index', () => {
  it('lists a folder with its folders first, then by name', () => {
    expect(folderEntries(db, 'Docs').map((entry) => entry.name)).toEqual([
      'archive',
      'alpha.txt',
      'report 2024 draft.docx',
      'reporting.xlsx',
      'Zeta.txt',
    ])
    expect(paths(folderEntries(db, ''))).toEqual(['Docs', 'secret.txt'])
    expect(folderEntries(null, '')).toEqual([])
  })

  it('lists the items shared with others or by link once each, by path', () => {
    expect(sharedEntries(db)).toEqual([
      { path: 'Docs', name: 'Docs', isDirectory: true, acl: [{ identity: 'bob@x', rights: 'lrs' }], accessKey: '', parentPath: '' },
      {
        path: 'Docs/alpha.txt',
        name: 'alpha.txt',
        isDirectory: false,
        acl: [{ identity: 'bob@x', rights: 'lrs' }],
        accessKey: 'k1',
        parentPath: 'Docs',
      },
      { path: 'Docs/report 2024 draft.docx', name: 'report 2024 draft.docx', isDirectory: false, acl: [], accessKey: 'k9', parentPath: 'Docs' },
      { path: 'Docs/reporting.xlsx', name: 'reporting.xlsx', isDirectory: false, acl: [], accessKey: '', parentPath: 'Docs' },
    ])
  })
})

describe('applying an update', () => {
  it('replaces the row of a path it adds again, drops deleted paths and fills what is missing', () => {
    applyFilesUpdate(
      db,
      [
        { path: 'secret.txt', name: 'secret.txt', size: 99, acl: [{ identity: 'cy@x', rights: 'lr' }] },
        { path: "Docs/O'Neil notes.txt", name: "O'Neil notes.txt", parent_path: 'Docs' },
        { name: 'no path' },
      ],
      ['Docs/Zeta.txt', 42],
    )
    expect(allPaths(db).filter((path) => path === 'secret.txt')).toHaveLength(1)
    expect(allPaths(db)).not.toContain('Docs/Zeta.txt')
    expect(searchEntries(db, 'secret', 200)[0]).toMatchObject({ size: 99, isDirectory: false, acl: [{ identity: 'cy@x', rights: 'lr' }] })
    expect(searchEntries(db, 'neil', 200)[0]).toMatchObject({ name: "O'Neil notes.txt", size: 0, acl: [], accessKey: '' })
  })
})
