// The address book against the simulated server: contacts and groups of the
// contacts mailbox, the recent-address dataset and the domain directory.
import { describe, expect, it } from 'vitest'
import { useSignedInSimulator } from '../../testing/signedInSimulator'
import {
  addRecentAddress,
  getAutocompleteCache,
  getUnloadedGroupCount,
  listDirectory,
  loadAllGroupMembers,
  loadAutocompleteData,
  loadGroupMembers,
  lookupAddressSource,
  searchRecipients,
} from '.'

const session = useSignedInSimulator()

const groupMime = (members: string) => `<vCardGroup>${members}</vCardGroup>`
const CONTACTS = {
  mailboxClass: 'IPF.Contact',
  messages: [
    {
      subject: 'Team Alpha',
      to: 'GROUP',
      mime: groupMime(
        '<MEMBER CN="Bo Berg"><VALUE>Bo@Example.test</VALUE></MEMBER><MEMBER>cy@example.test</MEMBER><MEMBER CN="none">no address</MEMBER>',
      ),
    },
    { subject: 'Alma Ames', to: 'alma@example.test' },
    { subject: 'Shared Person', to: 'shared@example.test' },
    { subject: '', to: 'nameless@example.test' },
  ],
}
const DIRECTORY = [
  { dn: 'uid=dana', cn: 'Dana Dorn', displayName: 'Dana D.', mail: 'dana@example.test' },
  { dn: 'uid=shared', cn: 'Shared Elsewhere', mail: 'SHARED@example.test' },
  { dn: 'uid=noaddress', cn: 'Amos Nomail' },
]

async function signIn(extra: Record<string, unknown> = {}) {
  session.sim.configure({ directory: DIRECTORY })
  await session.signIn({
    mailboxes: { Contacts: CONTACTS },
    recentAddresses: ['recent.one@example.test', 'not an address'],
    prefs: { EnableDomainBooks: 'YES' },
    ...extra,
  })
}

describe('loading the address cache', () => {
  it('reads contacts, groups, recent addresses and the directory once, with their source icons', async () => {
    await signIn()
    const [first, second] = await Promise.all([loadAutocompleteData(), loadAutocompleteData()])
    expect(second).toBe(first)
    const cache = getAutocompleteCache()
    // In the server's order by subject.
    expect(cache.contacts.map((entry) => [entry.name, entry.email, entry.sourceIcon])).toEqual([
      ['Shared Person', 'shared@example.test', '👤'],
      ['Alma Ames', 'alma@example.test', '👤'],
      ['nameless@example.test', 'nameless@example.test', '👤'],
    ])
    expect(cache.groups).toMatchObject([
      { name: 'Team Alpha', email: '', isGroup: true, members: [], memberCount: 0, source: 'group', sourceIcon: '👥' },
    ])
    expect(cache.recentAddresses.map((entry) => [entry.email, entry.sourceIcon])).toEqual([['recent.one@example.test', '🕐']])
    expect(cache.domainDirectory.map((entry) => [entry.name, entry.email, entry.sourceIcon])).toEqual([
      ['anna@example.test', 'anna@example.test', '🏢'],
      ['Dana D.', 'dana@example.test', '🏢'],
      ['Shared Elsewhere', 'SHARED@example.test', '🏢'],
    ])
    expect(session.requests().filter((request) => request.startsWith('<folderOpen'))).toHaveLength(1)
    expect(session.requests()).toContain('<folderClose folder="Contacts_autocomplete-MM-1"/>')
  })

  it('keeps what the other sources gave when one fails, and reads no directory when domain books are off', async () => {
    await signIn({ mailboxes: {}, prefs: { EnableDomainBooks: 'NO' } })
    const cache = await loadAutocompleteData()
    expect(cache.loaded).toBe(true)
    expect(cache.contacts).toEqual([])
    expect(cache.recentAddresses).toHaveLength(1)
    expect(session.requests().some((request) => request.startsWith('<listDirectory'))).toBe(false)
  })
})

describe('searching recipients', () => {
  it('lists groups, contacts, recent addresses and directory entries in that order, an address once', async () => {
    await signIn()
    const found = await searchRecipients('E')
    expect(found.map((entry) => [entry.source, entry.email])).toEqual([
      ['group', ''],
      ['contact', 'shared@example.test'],
      ['contact', 'alma@example.test'],
      ['contact', 'nameless@example.test'],
      ['recent', 'recent.one@example.test'],
      ['domain', 'anna@example.test'],
      ['domain', 'dana@example.test'],
    ])
  })

  it('answers at most ten', async () => {
    await signIn({ recentAddresses: Array.from({ length: 30 }, (_, index) => `r${index}@example.test`) })
    expect(await searchRecipients('r')).toHaveLength(10)
  })
})

describe('recent addresses', () => {
  it('puts a new address first, ignores one known in other case, and keeps at most 50', async () => {
    await signIn({ recentAddresses: Array.from({ length: 50 }, (_, index) => `r${index}@example.test`) })
    await loadAutocompleteData()
    addRecentAddress('R3@EXAMPLE.TEST')
    addRecentAddress('no-at-sign')
    addRecentAddress('new@example.test')
    const list = getAutocompleteCache().recentAddresses.map((entry) => entry.email)
    expect(list).toHaveLength(50)
    expect(list[0]).toBe('new@example.test')
    expect(list).not.toContain('r49@example.test')
  })
})

describe('groups', () => {
  it("reads a group's members once, and tells a member's address in other case as a group address", async () => {
    await signIn()
    await loadAutocompleteData()
    expect(getUnloadedGroupCount()).toBe(1)
    const [group] = getAutocompleteCache().groups
    expect(await loadGroupMembers(group)).toEqual(['Bo Berg <Bo@Example.test>', 'cy@example.test'])
    expect(getUnloadedGroupCount()).toBe(0)
    expect(lookupAddressSource('BO@example.test')).toEqual({ source: 'group', name: 'Team Alpha', icon: '👥' })
    expect(lookupAddressSource('Someone <SHARED@example.test>')).toMatchObject({ source: 'contact', icon: '👤' })
    expect(lookupAddressSource('dana@example.test')).toMatchObject({ source: 'domain', name: 'Dana D.', icon: '🏢' })
    expect(lookupAddressSource('recent.one@example.test')).toEqual({ source: 'recent', icon: '🕐' })
    expect(lookupAddressSource('else@example.test')).toEqual({ source: 'manual', icon: '' })
    const reads = session.requests().filter((request) => request.startsWith('<folderRead'))
    await loadGroupMembers(group)
    expect(session.requests().filter((request) => request.startsWith('<folderRead'))).toEqual(reads)
  })

  it('reads every unread group under one handle', async () => {
    await signIn()
    await loadAutocompleteData()
    expect(await loadAllGroupMembers()).toBe(1)
    expect(getAutocompleteCache().groups[0].memberCount).toBe(2)
    expect(session.requests().filter((request) => request.startsWith('<folderOpen'))[1]).toContain('folder="Contacts_allGroups-MM-1"')
  })
})

describe('the directory search', () => {
  it.each([
    ['a search word has its filter characters escaped', 'a*b', '(|(cn=*a\\*b*)(mail=*a\\*b*))'],
    ['a filter of the caller goes as it is', '(mail=dana*)', '(mail=dana*)'],
  ])('%s', async (_, filter, sent) => {
    await signIn()
    await listDirectory({ filter, fields: ['mail'] })
    const request = session.requests().find((text) => text.startsWith('<listDirectory'))!
    expect(request).toContain(`filter="${sent.replace(/&/g, '&amp;')}"`)
    expect(request).toContain('<field>mail</field>')
  })

  it('takes markup and quotes in the typed text as text', async () => {
    await signIn()
    session.sim.configure({ directory: [{ dn: 'uid=odd', cn: `O'Neil & "Co" <x>`, mail: 'odd@example.test' }] })
    const found = await listDirectory({ filter: `O'Neil & "Co" <x>`, fields: ['cn', 'mail'] })
    expect(found).toEqual([{ dn: 'uid=odd', fields: { cn: `O'Neil & "Co" <x>`, mail: 'odd@example.test' } }])
  })

  it("passes the server's refusal on", async () => {
    await signIn()
    await expect(listDirectory({ baseDN: 'ou=nowhere' })).rejects.toThrow('Directory ou=nowhere does not exist')
  })
})
