// The store "imap" over a stand-in for the desktop program's command bridge,
// whose event subscription the test drives itself.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { removeNativeBridge } from '../testing/nativeBridge'
import type { MessageSummary } from '../services/mail/imap/client'
import { useImapStore } from './imap'
import { useMailStore } from './mail'

type Commands = Record<string, (args: Record<string, unknown>) => unknown>

/** Installs the bridge; answers a function that emits "imap_event" with a payload. */
function installBridge(commands: Commands) {
  const callbacks = new Map<number, (message: unknown) => void>()
  const invoke = vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
    if (cmd === 'plugin:event|listen') return 1
    if (cmd === 'plugin:event|unlisten') return null
    const handler = commands[cmd]
    if (!handler) throw `unknown command ${cmd}`
    return handler(args)
  })
  window.__TERVALO__ = {
    invoke,
    transformCallback: (fn: (message: unknown) => void) => {
      callbacks.set(callbacks.size + 1, fn)
      return callbacks.size
    },
  }
  const emit = (payload: unknown) => {
    for (const callback of callbacks.values()) callback({ event: 'imap_event', id: 1, payload })
  }
  return { invoke, emit }
}

function summary(uid: string, mailbox: string, extra: Partial<MessageSummary> = {}): MessageSummary {
  return {
    uid,
    mailbox,
    subject: 'Subject ' + uid,
    from: [{ name: '', email: 'bare@example.test' }],
    to: [
      { name: 'Ann', email: 'ann@example.test' },
      { name: '', email: 'bo@example.test' },
    ],
    cc: [],
    date: '2026-01-05T10:00:00Z',
    flags: ['Seen'],
    size: 10,
    has_attachments: false,
    preview: '',
    ...extra,
  }
}

const ACCOUNTS = [{ id: 'acc1', name: 'Work', email: 'me@example.test' }]
const MAILBOXES: Record<string, { path: string; mailbox_type: string }[]> = {
  acc1: [
    { path: 'Archive', mailbox_type: 'folder' },
    { path: 'INBOX', mailbox_type: 'inbox' },
  ],
  acc2: [{ path: 'Archive', mailbox_type: 'folder' }],
}

let listings: Record<string, MessageSummary[]>

function commands(): Commands {
  return {
    imap_list_accounts: () => ACCOUNTS,
    imap_list_mailboxes: ({ accountId }) => MAILBOXES[accountId as string],
    imap_list_messages: ({ accountId, mailbox }) => listings[`${accountId}:${mailbox}`] ?? [],
    imap_get_message: () => ({ html_body: '<p>body</p>', text_body: 'body', attachments: [] }),
  }
}

const flush = () => new Promise((done) => setTimeout(done, 0))

beforeEach(() => {
  setActivePinia(createPinia())
  listings = { 'acc1:INBOX': [summary('1', 'INBOX'), summary('2', 'INBOX', { flags: ['Flagged'] })] }
})
afterEach(() => removeNativeBridge())

describe('the native IMAP store', () => {
  it('lists the accounts, opens the inbox of a chosen account and shows its messages in the mail store', async () => {
    installBridge(commands())
    const store = useImapStore()
    await store.init()
    expect(store.bridgeOnline).toBe(true)
    expect(store.accounts).toEqual(ACCOUNTS)
    await store.selectAccount('acc1')
    const mail = useMailStore()
    expect(store.activeAccount?.name).toBe('Work')
    expect(mail.currentFolder).toBe('__imap__/acc1/INBOX')
    expect(mail.emails.map((entry) => entry.uid)).toEqual(['1', '2'])
    expect(mail.emails[0]).toMatchObject({
      folder: '__imap__/acc1/INBOX',
      from: 'bare@example.test',
      to: 'Ann <ann@example.test>, bo@example.test',
      cc: '',
      toList: ['ann@example.test', 'bo@example.test'],
      ccList: [],
      read: true,
      flagged: false,
      date: new Date('2026-01-05T10:00:00Z'),
    })
    expect(mail.emails[1]).toMatchObject({ read: false, flagged: true })

    await store.exitImapMode().catch(() => undefined)
    expect(store.isImapMode).toBe(false)
    expect(mail.currentFolder).toBe('INBOX')
  })

  it('shows no messages for an account without an inbox', async () => {
    installBridge(commands())
    const store = useImapStore()
    await store.init()
    await store.selectAccount('acc2')
    expect(store.mailboxes).toHaveLength(1)
    expect(store.activeMailbox).toBeNull()
    expect(store.emails).toEqual([])
  })

  it('refreshes on an event for the shown mailbox only, keeping the body of an opened message', async () => {
    const { invoke, emit } = installBridge(commands())
    const store = useImapStore()
    await store.init()
    await store.selectAccount('acc1')
    await useMailStore().loadEmailContent('__imap__/acc1/INBOX', '2')
    listings['acc1:INBOX'] = [summary('3', 'INBOX'), summary('1', 'INBOX'), summary('2', 'INBOX')]
    const listed = () => invoke.mock.calls.filter(([cmd]) => cmd === 'imap_list_messages').length
    const before = listed()

    for (const payload of [
      JSON.stringify({ type: 'new_mail', account_id: 'acc2', mailbox: 'INBOX', count: 1 }),
      { type: 'new_mail', account_id: 'acc1', mailbox: 'Archive', count: 1 },
      { type: 'idle_error', account_id: 'acc1', mailbox: 'INBOX' },
      '{not json',
    ])
      emit(payload)
    await flush()
    expect(listed()).toBe(before)

    emit(JSON.stringify({ type: 'new_mail', account_id: 'acc1', mailbox: 'INBOX', count: 1 }))
    await vi.waitFor(() => expect(store.emails.map((entry) => entry.uid)).toEqual(['3', '1', '2']))
    expect(store.emails[2]).toMatchObject({ htmlBody: '<p>body</p>', textBody: 'body', read: true })
    expect(store.emails[0]!.htmlBody).toBeUndefined()
  })

  it('drops the answer for a mailbox that is no longer selected', async () => {
    installBridge(commands())
    const store = useImapStore()
    await store.init()
    await store.selectAccount('acc1')
    let release: (list: MessageSummary[]) => void = () => {}
    window.__TERVALO__!.invoke = vi.fn(async (cmd: string) =>
      cmd === 'imap_list_messages' ? new Promise((done) => (release = done)) : null,
    ) as never
    const slow = store.selectMailbox('Archive')
    store.activeMailbox = 'INBOX'
    release([summary('9', 'Archive')])
    await slow
    expect(store.emails.map((entry) => entry.uid)).toEqual(['1', '2'])
  })

  it('loads no accounts when no bridge answers', async () => {
    vi.spyOn(globalThis, 'fetch').mockRejectedValue(new TypeError('connection refused'))
    const store = useImapStore()
    await store.init()
    expect(store.bridgeOnline).toBe(false)
    expect(store.accounts).toEqual([])
    vi.restoreAllMocks()
  })
})
