// The store "mail" against the simulated server, with the real engine and the
// browser offline cache in fake IndexedDB.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { until } from '../testing/simulator'
import { installNativeBridge, removeNativeBridge } from '../testing/nativeBridge'
import { clearSessionSyncTracking } from '../services/mail/cache/cacheIndex'
import { deleteCacheDb } from '../services/mail/cache/cacheDb'
import { loadCacheSettings } from '../services/mail/cache/cacheSettings'
import { getAllCachedEmails, getFolderMeta } from '../services/mail/cache/offlineCache'
import { forgetCacheUser, setCacheUsername } from '../services/mail/cache/recordEncoding'
import { syncMailboxOffline } from '../services/mail/sync'
import { showLocalSearchResults, resetServerSearch } from '../services/mail/search'
import type { TARNELClient } from '../services/core/tarnel'
import { useImapStore } from './imap'
import { useMailStore, type MailListEntry } from './mail'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()

const messages = (count: number, first = 1) =>
  Array.from({ length: count }, (_, i) => ({
    from: 'Bert <bert@example.test>',
    subject: `Message ${first + i}`,
    date: `2026010${1 + (i % 9)}T1${i % 10}0000`,
  }))

const uids = (list: { uid: string }[]) => list.map((entry) => entry.uid)
const sent = (name: string) =>
  requests().filter(
    (request) => request.startsWith('<' + name + ' ') || request.startsWith('<' + name + '>') || request.startsWith('<' + name + '/>'),
  )

beforeEach(() => setActivePinia(createPinia()))
afterEach(async () => {
  resetServerSearch()
  removeNativeBridge()
  clearSessionSyncTracking()
  forgetCacheUser()
  loadCacheSettings('')
  await deleteCacheDb()
})

describe('loading a folder', () => {
  it('shows the first page, fetches one more page for two quick loadMore calls, and drops a repeated load made while one runs', async () => {
    await signIn({ mailboxes: { INBOX: messages(120), Archive: messages(3) } })
    const store = useMailStore()
    const first = store.loadEmails('INBOX')
    const dropped = store.loadEmails('INBOX')
    await Promise.all([first, dropped])
    expect(sent('folderBrowse')).toHaveLength(1)
    expect(store.currentFolder).toBe('INBOX')
    expect(store.emails).toHaveLength(50)
    expect(store.totalEmailCount).toBe(50)
    expect(store.cacheMode).toBe(false)

    await Promise.all([store.loadMore(), store.loadMore()])
    expect(sent('folderBrowse').slice(1)).toEqual(['<folderBrowse folder="INBOX-MM-1"><index from="50" till="99"/></folderBrowse>'])
    expect(store.emails).toHaveLength(100)
    expect(new Set(uids(store.emails)).size).toBe(100)
  })

  it('loads the last other mailbox chosen while a load runs once that load ends', async () => {
    await signIn({ mailboxes: { INBOX: messages(120), Archive: messages(3), Drafts: messages(2) } })
    const store = useMailStore()
    const first = store.loadEmails('INBOX')
    void store.loadEmails('Drafts')
    void store.loadEmails('Archive')
    await first
    await until(() => store.currentFolder === 'Archive' && !store.loading && store.emails.length === 3)
    expect(store.currentFolder).toBe('Archive')
    expect(sent('folderOpen').some((request) => request.includes('Drafts'))).toBe(false)
  })

  it.each([
    ['an encrypted mailbox sets its own mark and no error', 'no access to encrypted mailbox', true, null],
    ['any other failure sets the error text', 'Mailbox INBOX is locked', false, 'Mailbox INBOX is locked'],
  ])('%s', async (_, errorText, encrypted, error) => {
    await signIn()
    sim.configure({ requestFaults: [{ request: 'folderOpen', errorText }] })
    const store = useMailStore()
    await store.loadEmails('INBOX')
    expect(store.encryptedMailboxError).toBe(encrypted)
    expect(store.error).toBe(error)
    expect(store.loading).toBe(false)
  })

  describe('with the offline cache', () => {
    async function signInCached(): Promise<TARNELClient> {
      const client = await signIn({ mailboxes: { INBOX: messages(120) } })
      setCacheUsername(USER)
      loadCacheSettings('{"enabled":true}')
      await syncMailboxOffline('INBOX', 'all')
      sim.clearLog()
      return client
    }

    it('shows the cached summaries and applies the changes since the stored sync point', async () => {
      await signInCached()
      const syncID = (await getFolderMeta('INBOX'))!.syncID
      sim.expunge(USER, 'INBOX', [2])
      sim.addMessages(USER, 'INBOX', [{ subject: 'Arrived meanwhile', date: '20260301T100000' }])
      const store = useMailStore()
      await store.loadEmails('INBOX')
      expect(store.cacheMode).toBe(true)
      expect(store.cachedEmailCount).toBe(120)
      expect(store.emails).toHaveLength(120)
      expect(store.emails[0]).toMatchObject({ uid: '121', subject: 'Arrived meanwhile' })
      expect(uids(store.emails)).not.toContain('2')
      expect(sent('folderBrowse')).toEqual([])
      expect(sent('mailboxSync')[0]).toContain(`syncID="${syncID}"`)
    })

    it('clears the cache of a folder whose UIDVALIDITY changed and shows the first 50 from the server', async () => {
      await signInCached()
      sim.addMessages(USER, 'INBOX', [], { uidValidity: 99 })
      const store = useMailStore()
      await store.loadEmails('INBOX')
      expect(store.cacheMode).toBe(false)
      expect(store.emails).toHaveLength(50)
      expect(sent('folderBrowse')).toEqual(['<folderBrowse folder="INBOX-MM-1"><index from="0" till="49"/></folderBrowse>'])
      // The fresh page replaces the cleared cache in the background.
      for (let tries = 0; tries < 100 && (await getAllCachedEmails('INBOX')).length !== 50; tries++) await new Promise((done) => setTimeout(done, 10))
      expect(uids(await getAllCachedEmails('INBOX')).sort()).toEqual(uids(store.emails).sort())
    })
  })
})

describe('changing messages', () => {
  async function loaded(mailboxes: Record<string, unknown> = { INBOX: messages(5) }) {
    await signIn({ mailboxes })
    const store = useMailStore()
    await store.loadEmails('INBOX')
    return store
  }

  it('marks the selection read on the server, and restores every changed entry when that fails', async () => {
    const store = await loaded({ INBOX: [{ uid: 1, flags: ['Flagged'] }, { uid: 2, flags: ['Seen'] }, { uid: 3 }] })
    store.toggleSelect('1')
    store.toggleSelect('3')
    await store.markSelectedAsRead()
    expect(sim.mailbox(USER, 'INBOX')!.messages.map((message) => message.flags)).toEqual([['Flagged', 'Seen'], ['Seen'], ['Seen']])
    expect(store.emails.find((entry) => entry.uid === '1')).toMatchObject({ read: true, flags: ['Flagged', 'Seen'] })

    sim.configure({ requestFaults: [{ request: 'messageMark', errorText: 'Mailbox is read-only' }] })
    await store.markSelectedAsUnread()
    expect(store.error).toBe('Mailbox is read-only')
    expect(store.emails.find((entry) => entry.uid === '1')).toMatchObject({ read: true, flags: ['Flagged', 'Seen'] })
    expect(store.emails.find((entry) => entry.uid === '3')).toMatchObject({ read: true, flags: ['Seen'] })
  })

  it('puts the entries of a failed deleteEmails or deleteSelected back and keeps the selection', async () => {
    const store = await loaded({ INBOX: messages(5), Trash: [] })
    sim.configure({ requestFaults: [{ request: 'messageMove', errorText: 'Trash is full' }] })
    store.selectEmail('3', 'INBOX')
    await store.deleteEmails(['3'])
    expect(store.error).toBe('Trash is full')
    expect(store.emails[0]!.uid).toBe('3')
    expect(store.selectedEmailUid).toBeNull()

    sim.configure({ requestFaults: [{ request: 'messageMove', errorText: 'Trash is full' }] })
    store.toggleSelect('4')
    await store.deleteSelected()
    expect(store.error).toBe('Trash is full')
    expect(uids(store.emails)).toContain('4')
    expect([...store.selectedIds]).toEqual(['4'])

    store.deselectAll()
    store.toggleSelect('5')
    await store.moveSelected('Trash')
    expect(sim.mailbox(USER, 'Trash')!.messages).toHaveLength(1)
    expect(store.selectedIds.size).toBe(0)
  })

  it('flags a message on the server, and reverts when the server refuses', async () => {
    const store = await loaded()
    expect(await store.toggleFlagged('INBOX', '2')).toBe(true)
    expect(store.emails.find((entry) => entry.uid === '2')).toMatchObject({ flagged: true, flags: ['Flagged'] })
    expect(sim.mailbox(USER, 'INBOX')!.messages.find((message) => message.uid === 2)!.flags).toEqual(['Flagged'])
    sim.configure({ requestFaults: [{ request: 'messageMark', errorText: 'no' }] })
    expect(await store.toggleLabel('INBOX', '2', '$Label1')).toBe(false)
    expect(store.emails.find((entry) => entry.uid === '2')!.flags).toEqual(['Flagged'])
  })

  it("offers a signer's certificate once per message", async () => {
    const store = await loaded({
      INBOX: [
        {
          uid: 5,
          from: 'Ann Lee <ann@example.test>',
          mime: '<MIME type="multipart" subtype="signed"><MIME type="text" subtype="plain" partID="1">hi</MIME></MIME>',
          smime: { subject: 'ann@example.test', commonName: 'Ann Lee', base64: 'MIIBcert' },
        },
      ],
    })
    await store.loadEmailContent('INBOX', '5')
    expect(store.pendingCertificate).toEqual({ email: 'ann@example.test', name: 'Ann Lee', x509Base64: 'MIIBcert' })
    expect(store.emails[0]).toMatchObject({ textBody: 'hi' })
    store.pendingCertificate = null
    await store.loadEmailContent('INBOX', '5')
    expect(store.pendingCertificate).toBeNull()
  })

  it("keeps the contents of a message opened from search results apart, and acts on the results' mailboxes", async () => {
    const store = await loaded({
      INBOX: messages(2),
      Archive: [{ uid: 9, subject: 'Old', mime: '<MIME type="text" subtype="plain" partID="1">old text</MIME>' }],
    })
    showLocalSearchResults([
      {
        uid: '9',
        mailbox: 'Archive',
        from: '',
        to: '',
        subject: 'Old',
        date: null,
        size: 0,
        flags: [],
        read: false,
        flagged: false,
        hasAttachment: false,
        labels: [],
      },
    ])
    store.selectEmail('9', 'Archive')
    await store.loadEmailContent('Archive', '9')
    expect(store.selectedEmail).toMatchObject({ uid: '9', folder: 'Archive', subject: 'Old', textBody: 'old text' })
    store.toggleSelect('9')
    await store.markSelectedAsRead()
    expect(sim.mailbox(USER, 'Archive')!.messages[0]!.flags).toEqual(['Seen'])
  })
})

describe('conversation threads', () => {
  it('join the sent mailbox to the shown folder, load the newest message of a chosen thread, and lose deleted messages', async () => {
    await signIn({
      mailboxes: {
        INBOX: [
          { uid: 1, subject: 'Report', date: '20260101T093000' },
          { uid: 2, subject: 'Lunch', date: '20260102T120000' },
        ],
        Trash: [],
        'Sent Items': [
          { uid: 5, subject: 'Re: report', date: '20260103T080000', mime: '<MIME type="text" subtype="plain" partID="1">sent text</MIME>' },
        ],
      },
    })
    const store = useMailStore()
    await store.loadEmails('INBOX')
    await store.toggleConversationMode()
    expect(store.conversationThreads.map((thread) => thread.emails.map((email) => `${email.folder}:${email.uid}`))).toEqual([
      ['INBOX:1', 'Sent Items:5'],
      ['INBOX:2'],
    ])
    store.selectThread(store.conversationThreads[0]!.id)
    await until(() => Object.keys(store.threadEmailContents).length === 1)
    expect(store.threadEmailContents['Sent Items:5']).toMatchObject({ textBody: 'sent text' })

    store.selectThread(store.conversationThreads[1]!.id)
    await store.deleteEmails(['2'])
    expect(store.conversationThreads).toHaveLength(1)
    expect(store.selectedThreadId).toBeNull()
    await store.toggleConversationMode()
    expect(store.conversationThreads).toEqual([])
  })
})

describe('server folder events', () => {
  async function watching() {
    const client = await signIn({ mailboxes: { INBOX: messages(3), Archive: messages(2) } })
    const store = useMailStore()
    await store.loadMailboxes()
    await store.loadEmails('INBOX')
    store.registerAsyncHandlers()
    sim.clearLog()
    return { client, store }
  }

  it('adds a reported message once, drops a removed one and follows flag updates of the shown folder', async () => {
    const { client, store } = await watching()
    const added = { _tagName: 'folderReport', folder: 'INBOX-MM-1', mode: 'added', UID: '1', _children: [{ _tagName: 'Subject', _text: 'dup' }] }
    client.dispatchAsync(added)
    client.dispatchAsync({ ...added, UID: '7', _children: [{ _tagName: 'Subject', _text: 'Seven' }] })
    client.dispatchAsync({ _tagName: 'folderReport', folder: 'INBOX-MM-1', mode: 'removed', UID: '2' })
    client.dispatchAsync({
      _tagName: 'folderReport',
      folder: 'INBOX-MM-1',
      mode: 'updated',
      UID: '3',
      _children: [{ _tagName: 'FLAGS', _text: 'Seen, Flagged' }],
    })
    expect(uids(store.emails)).toEqual(['7', '3', '1'])
    expect(store.emails[0]!.subject).toBe('Seven')
    expect(store.emails[1]).toMatchObject({ read: true, flagged: true })
  })

  it('refreshes the shown folder on "notify" with one folderSync, and only recounts another mailbox on mailboxModified', async () => {
    const { client, store } = await watching()
    sim.addMessages(USER, 'INBOX', [{ subject: 'New one', date: '20260401T100000' }])
    client.dispatchAsync({ _tagName: 'folderReport', folder: 'INBOX-MM-1', mode: 'notify' })
    await until(() => store.emails.length === 4)
    expect(store.emails[0]!.subject).toBe('New one')
    expect(sent('folderSync')).toEqual(['<folderSync folder="INBOX-MM-1" limit="300"/>'])

    const before = store.emails.map((entry: MailListEntry) => ({ ...entry }))
    client.dispatchAsync({ _tagName: 'mailboxModified', mailbox: 'Archive', Messages: '5', Unseen: '4' })
    expect(store.mailboxes.find((node) => node.path === 'Archive')).toMatchObject({ messages: 5, unseen: 4 })
    expect(store.emails.map((entry: MailListEntry) => ({ ...entry }))).toEqual(before)
    expect(sent('folderSync')).toHaveLength(1)
  })
})

describe('a silent login after a lost session', () => {
  it("lists the shown folder in the new session and hears that session's events", async () => {
    const first = await signIn({ mailboxes: { INBOX: messages(3), Archive: messages(2) } })
    const store = useMailStore()
    await store.loadMailboxes()
    await store.loadEmails('INBOX')
    store.registerAsyncHandlers()
    const second = await signInAgain()

    sim.addMessages(USER, 'INBOX', [{ subject: 'Arrived meanwhile', date: '20260401T100000' }])
    await store.rebindAsyncHandlers()
    expect(store.error).toBeNull()
    expect(store.emails[0]!.subject).toBe('Arrived meanwhile')
    expect(sent('folderOpen')).toHaveLength(1)

    first.dispatchAsync({ _tagName: 'mailboxModified', mailbox: 'Archive', Messages: '9' })
    second.dispatchAsync({ _tagName: 'mailboxModified', mailbox: 'Archive', Messages: '5' })
    expect(store.mailboxes.find((node) => node.path === 'Archive')).toMatchObject({ messages: 5 })
  })
})

describe('server folder events with the offline cache', () => {
  it('bring a cached folder that is not shown up to date from its sync point', async () => {
    const client = await signIn({ mailboxes: { INBOX: messages(2), Archive: messages(2) } })
    setCacheUsername(USER)
    loadCacheSettings('{"enabled":true}')
    await syncMailboxOffline('Archive', 'all')
    const store = useMailStore()
    await store.loadEmails('INBOX')
    store.registerAsyncHandlers()
    const shown = uids(store.emails)
    sim.addMessages(USER, 'Archive', [{ subject: 'Filed meanwhile' }])
    sim.clearLog()

    client.dispatchAsync({ _tagName: 'mailboxModified', mailbox: 'Archive', Messages: '3' })
    await until(() => sent('mailboxSync').length === 1)
    for (let tries = 0; tries < 100 && (await getAllCachedEmails('Archive')).length !== 3; tries++) await new Promise((done) => setTimeout(done, 10))
    expect(uids(await getAllCachedEmails('Archive')).sort()).toEqual(['1', '2', '3'])
    expect(uids(store.emails)).toEqual(shown)
  })
})

describe('the native IMAP mode', () => {
  it('shows the "imap" store\'s list while the mode is on and reads and marks its messages through the native commands', async () => {
    await signIn()
    const folder = '__imap__/acc1/Work/Projects'
    const invoke = installNativeBridge({
      imap_list_messages: () => [
        {
          uid: '7',
          mailbox: 'Work/Projects',
          subject: 's',
          from: [{ name: '', email: 'x@example.test' }],
          to: [],
          cc: [],
          date: '2026-01-05T10:00:00Z',
          flags: [],
          size: 1,
          has_attachments: false,
          preview: '',
        },
      ],
      imap_get_message: () => ({
        html_body: '<p>hi</p>',
        text_body: 'hi',
        attachments: [{ id: '2', filename: 'a.pdf', content_type: 'application/pdf', size: 3 }],
      }),
      imap_set_flags_batch: () => null,
    })
    const store = useMailStore()
    const native = useImapStore()
    native.activeAccountId = 'acc1'
    expect(store.emails).toEqual([])
    await native.selectMailbox('Work/Projects')
    expect(store.currentFolder).toBe(folder)
    expect(uids(store.emails)).toEqual(['7'])
    await store.loadEmailContent(folder, '7')
    expect(store.emails[0]).toMatchObject({
      htmlBody: '<p>hi</p>',
      read: true,
      flags: ['Seen'],
      attachments: [{ partId: '2', name: 'a.pdf', type: 'application/pdf' }],
    })
    store.toggleSelect('7')
    await store.markSelectedAsUnread()
    expect(invoke).toHaveBeenLastCalledWith('imap_set_flags_batch', { accountId: 'acc1', mailbox: 'Work/Projects', uids: ['7'], flags: [] })
    expect(requests()).toEqual([])
  })
})
