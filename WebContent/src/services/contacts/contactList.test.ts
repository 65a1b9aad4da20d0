// Contacts as a book's listing gives them, and as the card grid orders them.
import { describe, expect, it } from 'vitest'
import type { ContactFolder } from './contactRecords'
import { visibleContactFolders } from './contactFolders'
import { filterContacts } from './contactList'
import { parseContactElement } from './parseContact'

const report = (uid: string, fields: Record<string, string>) => ({
  _tagName: 'folderReport',
  UID: uid,
  _children: Object.entries(fields).map(([name, text]) => ({ _tagName: name, _text: text })),
})

describe('a contacts listing', () => {
  it.each([
    [
      'a person with two names',
      { Subject: 'Ann Marie Lee', 'E-To': 'ann@x.test', 'X-Telnum': '+1', Organization: 'Acme, ' },
      { firstName: 'Ann', lastName: 'Marie Lee', email: 'ann@x.test', phone: '+1', organization: 'Acme' },
    ],
    ['a one-word name as the last name', { Subject: 'Cher' }, { lastName: 'Cher', name: 'Cher' }],
    ['no subject', { 'E-To': 'x@x.test' }, { name: 'No Name' }],
    ['a group', { Subject: 'Team', 'E-To': 'GROUP', FLAGS: 'Seen,Flagged' }, { isGroup: true, members: [], favorite: true }],
  ])('reads %s', (_, fields, expected) => {
    expect(parseContactElement(report('7', fields))).toMatchObject({ uid: '7', ...expected })
  })

  it('skips an entry without a UID', () => {
    expect(parseContactElement({ _tagName: 'folderReport' })).toBeNull()
  })

  it('puts favourites first, then sorts by last or first name, and finds text in any field', () => {
    const contacts = [
      { uid: '1', name: 'Zed Adams', firstName: 'Zed', lastName: 'Adams' },
      { uid: '2', name: 'Amy Young', firstName: 'Amy', lastName: 'Young', favorite: true },
      { uid: '3', name: 'Bea Cole', firstName: 'Bea', lastName: 'Cole', phones: ['+49 30 1'] },
    ]
    expect(filterContacts(contacts, '', 'lastName').map((contact) => contact.uid)).toEqual(['2', '1', '3'])
    expect(filterContacts(contacts, '', 'firstName').map((contact) => contact.uid)).toEqual(['2', '3', '1'])
    expect(filterContacts(contacts, '49 30', 'lastName').map((contact) => contact.uid)).toEqual(['3'])
  })
})

describe('the books shown', () => {
  it('hides sub-books of a closed book and shows shared books only when opened', () => {
    const book = (path: string, extra: Partial<ContactFolder> = {}): ContactFolder => ({
      path,
      name: path,
      type: 'contacts',
      count: 0,
      depth: path.split('/').length - 1,
      ...extra,
    })
    const shared: ContactFolder = {
      ...book('$shared$', { type: 'shared-root', expanded: true, hasChildren: true }),
      children: [{ ...book('$shared:bob$', { type: 'shared-owner', expanded: false, hasChildren: true }), children: [book('~bob/Contacts')] }],
    }
    const folders = [book('Contacts', { hasChildren: true, expanded: false }), book('Contacts/Work'), shared]
    expect(visibleContactFolders(folders).map((folder) => folder.path)).toEqual(['Contacts', '$shared$', '$shared:bob$'])
    folders[0]!.expanded = true
    shared.children![0]!.expanded = true
    expect(visibleContactFolders(folders).map((folder) => folder.path)).toEqual([
      'Contacts',
      'Contacts/Work',
      '$shared$',
      '$shared:bob$',
      '~bob/Contacts',
    ])
  })
})
