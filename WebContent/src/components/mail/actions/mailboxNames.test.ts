import { describe, expect, it } from 'vitest'
import { checkMailboxName, childPath, renamedPath } from './mailboxNames'

describe('a typed mailbox name', () => {
  it.each([
    ['', { errorKey: 'folder.nameRequired' }],
    ['   ', { errorKey: 'folder.nameRequired' }],
    ['Projects/2024', { errorKey: 'folder.nameHasSeparator' }],
    ['/', { errorKey: 'folder.nameHasSeparator' }],
    ['.', { errorKey: 'folder.nameReserved' }],
    [' .. ', { errorKey: 'folder.nameReserved' }],
    ['Line\nbreak', { errorKey: 'folder.nameHasControl' }],
    ['...', { name: '...' }],
    ['  Reports & <Notes> "Q1"  ', { name: 'Reports & <Notes> "Q1"' }],
  ])('%j gives %j', (typed, expected) => {
    expect(checkMailboxName(typed)).toEqual(expected)
  })
})

describe('mailbox paths', () => {
  it.each([
    [null, 'Archive', 'Archive'],
    ['Projects', 'Secret.embox', 'Projects/Secret.embox'],
  ])('a new mailbox below %j named %j is %j', (parent, name, path) => {
    expect(childPath(parent, name)).toBe(path)
  })

  it.each([
    ['Projects/2024', 'Archive', 'Projects/Archive'],
    ['Old', 'Archive', 'Archive'],
    ['A/B/C/D', 'E', 'A/B/C/E'],
  ])('renaming %j to %j gives %j', (path, name, renamed) => {
    expect(renamedPath(path, name)).toBe(renamed)
  })
})
