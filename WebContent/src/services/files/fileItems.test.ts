import { describe, expect, it } from 'vitest'
import {
  breadcrumbs,
  childPath,
  filePresetFromRights,
  formatItemDate,
  formatItemSize,
  formatQuotaSize,
  isValidItemName,
  itemFromIndex,
  parentFolder,
  quotaView,
  withExtension,
} from './fileItems'

describe('names typed for a new or renamed item', () => {
  it.each([
    ['report.txt', true],
    ['v1..2', true],
    ['.hidden', true],
    ['', false],
    ['   ', false],
    ['.', false],
    ['..', false],
    ['a/b', false],
    ['a\\b', false],
    ['line\nbreak', false],
    ['tab\there', false],
    ['del\u007f', false],
  ])('%j is accepted: %s', (name, valid) => {
    expect(isValidItemName(name)).toBe(valid)
  })
})

describe('paths', () => {
  it.each([
    ['/', 'a', '/a'],
    ['/Docs', 'a', '/Docs/a'],
    ['/Docs/', 'a', '/Docs/a'],
    ['~anna/Shared', 'a', '~anna/Shared/a'],
  ])('the item %s + %s is %s', (folder, name, path) => {
    expect(childPath(folder, name)).toBe(path)
  })

  it.each([
    ['/a.txt', '/'],
    ['/Docs/a.txt', '/Docs'],
    ['~anna/Shared/a', '~anna/Shared'],
  ])('the folder of %s is %s', (path, folder) => {
    expect(parentFolder(path)).toBe(folder)
  })

  it('gives one crumb per segment, and another user\'s storage as one "~user" crumb', () => {
    expect(breadcrumbs('/')).toEqual([])
    expect(breadcrumbs('/Docs/2024')).toEqual([
      { label: 'Docs', path: '/Docs' },
      { label: '2024', path: '/Docs/2024' },
    ])
    expect(breadcrumbs('~anna/Shared/x')).toEqual([
      { label: '~anna', path: '~anna' },
      { label: 'Shared', path: '~anna/Shared' },
      { label: 'x', path: '~anna/Shared/x' },
    ])
  })
})

describe('texts of sizes and dates', () => {
  it.each([
    [undefined, '-'],
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
    [3 * 1024 ** 3, '3.0 GB'],
  ])('an item of %s bytes reads %s', (size, text) => {
    expect(formatItemSize(size)).toBe(text)
  })

  it.each([
    [0, '0 B'],
    [512, '512 B'],
    [2048, '2 KB'],
    [1.5 * 1024 ** 2, '1.5 MB'],
    [2 * 1024 ** 4, '2.0 TB'],
  ])('a quota size of %s bytes reads %s', (size, text) => {
    expect(formatQuotaSize(size)).toBe(text)
  })

  it('reads the server date text and refuses what is no date', () => {
    expect(formatItemDate('20240105T093000')).toMatch(/2024|24/)
    expect(formatItemDate('')).toBe('-')
    expect(formatItemDate('garbage')).toBe('-')
  })
})

describe('the quota line', () => {
  const info = { totalSize: 10, fileCount: 3, dirCount: 1, quota: 1000, used: 950 }

  it('takes the used size against the quota and marks the level', () => {
    expect(quotaView(info)).toEqual({ used: 950, limit: 1000, percent: 95, level: 'high' })
    expect(quotaView({ ...info, used: 750 })?.level).toBe('raised')
    expect(quotaView({ ...info, used: null })).toMatchObject({ used: 10, percent: 1, level: 'normal' })
    expect(quotaView({ ...info, used: 5000 })?.percent).toBe(100)
  })

  it('is hidden without a size limit', () => {
    expect(quotaView(null)).toBeNull()
    expect(quotaView({ ...info, quota: null })).toBeNull()
    expect(quotaView({ ...info, quota: 0 })).toBeNull()
  })
})

describe('file rights as presets', () => {
  it.each([
    ['l', 'l'],
    ['lr', 'lr'],
    ['rl', 'lr'],
    ['rwl', 'lrw'],
    ['wlr', 'lrw'],
    ['lrwda', 'lrwda'],
    ['alrswid', 'lrwda'],
    ['lrs', null],
    ['', null],
  ])('%s is the preset %s', (rights, preset) => {
    expect(filePresetFromRights(rights)).toBe(preset)
  })
})

describe('new documents and index entries', () => {
  it.each([
    ['Budget', '.xlsx', 'Budget.xlsx'],
    ['Budget.xlsx', '.xlsx', 'Budget.xlsx'],
    ['Budget.XLSX', '.xlsx', 'Budget.XLSX'],
    ['Budget.xls', '.xlsx', 'Budget.xls.xlsx'],
  ])('%s with %s is %s', (name, extension, result) => {
    expect(withExtension(name, extension)).toBe(result)
  })

  it('maps an index entry to an absolute item with its sharing marks', () => {
    const entry = {
      path: 'Docs/a.txt',
      name: 'a.txt',
      extension: 'txt',
      isDirectory: false,
      size: 5,
      dateModified: '',
      dateCreated: '',
      acl: [],
      accessKey: 'Key12345',
      contentKeywords: '',
      parentPath: 'Docs',
    }
    expect(itemFromIndex(entry)).toMatchObject({
      path: '/Docs/a.txt',
      type: 'file',
      modified: undefined,
      isShared: true,
      hasACL: false,
      hasPublicLink: true,
    })
  })
})
