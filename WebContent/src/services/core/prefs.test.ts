import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { engineForTests } from '../../testing/engine'
import type { Engine } from './engine/engine'
import {
  autoRequestReadReceipt,
  clearPrefsCache,
  getAutoSavePeriod,
  getDirectoryBooks,
  getMailboxSort,
  getMailboxType,
  getPrefs,
  getSignatures,
  isNonMailMailbox,
  readPrefs,
  saveMailboxSort,
  updateCachedPref,
} from './prefs'
import { initTARNELClient, type RequestResult, type TARNELClient, type TARNELElement } from './tarnel'

const engine = vi.hoisted(() => ({ current: null as unknown }))
vi.mock('./engine/engine', async (original) => ({ ...(await original<typeof import('./engine/engine')>()), getEngine: () => engine.current }))

// The prefs answer as the server sends it, and what the engine makes of it.
const PREFS_ELEMENTS: TARNELElement[] = [
  {
    _tagName: 'prefs',
    id: 'req_1',
    _children: [
      { _tagName: 'SentBox', _text: 'Gesendet' },
      { _tagName: 'AutoNotifyWhenRead', _text: 'YES' },
      { _tagName: 'Custom' },
      {
        _tagName: 'MailboxesSort',
        _children: [
          {
            _tagName: 'subKey',
            key: 'INBOX',
            _children: [
              { _tagName: 'subKey', key: 'field', _text: 'From' },
              { _tagName: 'subKey', key: 'order', _text: 'asc' },
            ],
          },
        ],
      },
    ],
  },
]
const PREFS_ANSWER = {
  prefs: { AutoNotifyWhenRead: 'YES', Custom: '', SentBox: 'Gesendet' },
  mailboxesSort: { INBOX: { field: 'From', order: 'asc' } },
}
// A sort map whose texts would close the element they stand in.
const HOSTILE_SORT = { field: '</subKey><Signature>x</Signature>', order: 'a&b' }
const HOSTILE_SORT_ELEMENTS: TARNELElement[] = [
  {
    _tagName: 'prefs',
    _children: [
      {
        _tagName: 'MailboxesSort',
        _children: [
          {
            _tagName: 'subKey',
            key: 'INBOX',
            _children: [
              { _tagName: 'subKey', key: 'field', _text: HOSTILE_SORT.field },
              { _tagName: 'subKey', key: 'order', _text: HOSTILE_SORT.order },
            ],
          },
        ],
      },
    ],
  },
]
const ENGINE_ANSWERS = new Map<string, unknown>([
  [JSON.stringify(PREFS_ELEMENTS), PREFS_ANSWER],
  [JSON.stringify(HOSTILE_SORT_ELEMENTS), { prefs: {}, mailboxesSort: { INBOX: HOSTILE_SORT } }],
])

let client: TARNELClient
let request: ReturnType<typeof vi.fn>

beforeAll(async () => {
  engine.current = await engineForTests({
    processPrefsResponse: (input: string) => JSON.stringify(ENGINE_ANSWERS.get(input)),
    processDirectoryBooks: (input: string) => (JSON.parse(input).enableDomainBooks === 'YES' ? '[{"name":"(My Domain)","baseDN":"$domain$"}]' : '[]'),
  } as Partial<Engine>)
})

beforeEach(() => {
  client = initTARNELClient({ baseUrl: 'https://mail.example.test' })
  request = vi.fn(async (): Promise<RequestResult> => ({ id: 'req_1', data: PREFS_ELEMENTS }))
  client.request = request as unknown as TARNELClient['request']
})

afterEach(() => clearPrefsCache())

describe('reading the preferences', () => {
  it("lays the server's values over the defaults and keeps further keys", async () => {
    const prefs = await readPrefs()
    expect(request).toHaveBeenCalledWith('prefsRead')
    expect(prefs).toMatchObject({ SentBox: 'Gesendet', DraftsBox: 'Drafts', AutoNotifyWhenRead: 'YES', Custom: '' })
    expect(getPrefs()).toBe(prefs)
    expect(getMailboxType('Gesendet')).toBe('sent')
    expect(autoRequestReadReceipt()).toBe(true)
    expect(getMailboxSort('INBOX')).toEqual({ field: 'From', order: 'asc' })
    updateCachedPref('Language', 'de')
    expect(getPrefs().Language).toBe('de')
  })

  it('answers fresh defaults before the first read, ignoring updates', () => {
    const first = getPrefs()
    updateCachedPref('Language', 'de')
    first.SentBox = 'changed'
    expect(getPrefs()).not.toBe(first)
    expect(getPrefs()).toMatchObject({ SentBox: 'Sent Items', Language: '' })
    expect(getMailboxSort('INBOX')).toEqual({ field: 'INTERNALDATE', order: 'desc' })
  })

  it('keeps the cache as it was when the read fails', async () => {
    await readPrefs()
    request.mockRejectedValueOnce(new Error('Server is busy'))
    await expect(readPrefs()).rejects.toThrow('Server is busy')
    expect(getPrefs().SentBox).toBe('Gesendet')
  })
})

describe('typed preferences', () => {
  it.each([
    ['2m', 120],
    ['45s', 45],
    ['90', 90],
    ['0', 0],
    ['abc', 60],
    ['xm', 60],
    ['', 60],
    [' 30s', 30],
  ])('auto-save period %j is %i seconds', async (value, seconds) => {
    await readPrefs()
    updateCachedPref('AutoSavePeriod', value)
    expect(getAutoSavePeriod()).toBe(seconds)
  })

  it.each([
    ['INBOX', 'inbox'],
    ['Inbox', 'folder'],
    ['Drafts', 'drafts'],
    ['Trash', 'trash'],
    ['Junk', 'junk'],
    ['Archive', 'archive'],
    ['Outbox', 'outbox'],
    ['Work', 'folder'],
  ])('mailbox %s is of type %s', (path, type) => {
    expect(getMailboxType(path)).toBe(type)
  })

  it.each([
    ['Contacts', true],
    ['Contacts/Work', true],
    ['ContactsOld', false],
    ['Calendar/Team', true],
    ['INBOX', false],
  ])('mailbox %s holds no mail: %s', (path, expected) => {
    expect(isNonMailMailbox(path)).toBe(expected)
  })

  it('turns a plain signature into HTML lines and adds the listed ones', async () => {
    await readPrefs()
    updateCachedPref('Signature', 'a\nb')
    updateCachedPref('VadsSignatures', '[{"name":"Work","text":"<b>W</b>"}]')
    expect(getSignatures()).toEqual([
      { name: 'Default', text: 'a<br>b' },
      { name: 'Work', text: '<b>W</b>' },
    ])
    updateCachedPref('HTMLSignature', '<p>Hi\nthere</p>')
    updateCachedPref('VadsSignatures', 'not json')
    expect(getSignatures()).toEqual([{ name: 'Default', text: '<p>Hi\nthere</p>' }])
  })
})

describe('directory books', () => {
  it('offers the own domain while domain books are enabled', async () => {
    expect(getDirectoryBooks()).toEqual([{ name: '(My Domain)', baseDN: '$domain$' }])
    await readPrefs()
    updateCachedPref('EnableDomainBooks', 'NO')
    expect(getDirectoryBooks()).toEqual([])
  })
})

describe('storing the mailbox sort order', () => {
  it('writes the whole map, escaping mailbox names', async () => {
    await readPrefs()
    await saveMailboxSort('A & "B"', { field: 'SIZE', order: 'desc' })
    expect(request).toHaveBeenLastCalledWith('prefsStore', {
      body:
        '<MailboxesSort>' +
        '<subKey key="INBOX"><subKey key="field">From</subKey><subKey key="order">asc</subKey></subKey>' +
        '<subKey key="A &amp; &quot;B&quot;"><subKey key="field">SIZE</subKey><subKey key="order">desc</subKey></subKey>' +
        '</MailboxesSort>',
    })
  })

  it('escapes a sort field and order read from the server, which could otherwise add elements', async () => {
    request.mockResolvedValueOnce({ id: 'req_1', data: HOSTILE_SORT_ELEMENTS })
    await readPrefs()
    await saveMailboxSort('Sent', { field: 'Subject', order: 'asc' })
    expect(request).toHaveBeenLastCalledWith('prefsStore', {
      body:
        '<MailboxesSort>' +
        '<subKey key="INBOX"><subKey key="field">&lt;/subKey&gt;&lt;Signature&gt;x&lt;/Signature&gt;</subKey>' +
        '<subKey key="order">a&amp;b</subKey></subKey>' +
        '<subKey key="Sent"><subKey key="field">Subject</subKey><subKey key="order">asc</subKey></subKey>' +
        '</MailboxesSort>',
    })
  })
})
