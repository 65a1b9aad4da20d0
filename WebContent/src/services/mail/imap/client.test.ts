import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { BRIDGE_PROBE_TIMEOUT_MS, createImapClient, isBridgeRunning, LOOPBACK_SECRET_REFUSED, type ImapClient } from './client'

const ID = '0b6f6d0e-9a43-4b8e-a1f4-7e0c1d2f3a4b'
const MESSAGE = {
  from: { name: 'Me', email: 'me@example.test' },
  to: [{ name: '', email: 'you@example.test' }],
  cc: [],
  subject: 'Hello',
  text_body: 'Hi',
  html_body: '',
}
const WITH_DEFAULTS = { ...MESSAGE, bcc: [], attachments: [], save_to_sent: true, sign_message: false, encrypt_message: false }

// One row per client function: how it is called, the command it runs, and the
// HTTP request it makes without the bridge.
const CASES: [string, (client: ImapClient) => Promise<unknown>, string, Record<string, unknown>, string, string, unknown][] = [
  [
    'addAccount',
    (c) => c.addAccount({ name: 'Work', email: 'w@x.test' }),
    'imap_add_account',
    { config: { name: 'Work', email: 'w@x.test', account_type: 'standard' } },
    'POST',
    '/accounts',
    { name: 'Work', email: 'w@x.test', account_type: 'standard' },
  ],
  [
    'updateAccount',
    (c) => c.updateAccount(ID, { password: '' }),
    'imap_update_account',
    { accountId: ID, config: { password: '', account_type: 'standard' } },
    'PUT',
    `/accounts/${ID}`,
    { password: '', account_type: 'standard' },
  ],
  ['removeAccount', (c) => c.removeAccount(ID), 'imap_remove_account', { accountId: ID }, 'DELETE', `/accounts/${ID}`, undefined],
  ['listAccounts', (c) => c.listAccounts(), 'imap_list_accounts', {}, 'GET', '/accounts', undefined],
  ['getMailboxes', (c) => c.getMailboxes(ID), 'imap_list_mailboxes', { accountId: ID }, 'GET', `/accounts/${ID}/mailboxes`, undefined],
  [
    'getMessages',
    (c) => c.getMessages(ID, 'INBOX'),
    'imap_list_messages',
    { accountId: ID, mailbox: 'INBOX', limit: 999999 },
    'GET',
    `/accounts/${ID}/mailboxes/INBOX/messages?limit=999999`,
    undefined,
  ],
  [
    'getMessages with a limit and a nested mailbox',
    (c) => c.getMessages(ID, 'Work/Q1 & Q2', 20),
    'imap_list_messages',
    { accountId: ID, mailbox: 'Work/Q1 & Q2', limit: 20 },
    'GET',
    `/accounts/${ID}/mailboxes/Work%2FQ1%20%26%20Q2/messages?limit=20`,
    undefined,
  ],
  [
    'getMessage',
    (c) => c.getMessage(ID, 'INBOX', '42'),
    'imap_get_message',
    { accountId: ID, mailbox: 'INBOX', uid: '42' },
    'GET',
    `/accounts/${ID}/mailboxes/INBOX/messages/42`,
    undefined,
  ],
  [
    'deleteMessagesBatch',
    (c) => c.deleteMessagesBatch(ID, 'Trash', ['1', '2']),
    'imap_delete_messages_batch',
    { accountId: ID, mailbox: 'Trash', uids: ['1', '2'] },
    'POST',
    `/accounts/${ID}/mailboxes/Trash/messages/delete-batch`,
    { uids: ['1', '2'] },
  ],
  [
    'moveMessage',
    (c) => c.moveMessage(ID, 'INBOX', '7', 'Archive'),
    'imap_move_message',
    { accountId: ID, mailbox: 'INBOX', uid: '7', target: 'Archive' },
    'POST',
    `/accounts/${ID}/mailboxes/INBOX/messages/7/move`,
    { target: 'Archive' },
  ],
  [
    'moveMessagesBatch',
    (c) => c.moveMessagesBatch(ID, 'INBOX', ['7', '8'], 'Archive'),
    'imap_move_messages_batch',
    { accountId: ID, mailbox: 'INBOX', uids: ['7', '8'], target: 'Archive' },
    'POST',
    `/accounts/${ID}/mailboxes/INBOX/messages/move-batch`,
    { uids: ['7', '8'], target: 'Archive' },
  ],
  [
    'setFlags',
    (c) => c.setFlags(ID, 'INBOX', '7', ['Seen']),
    'imap_set_flags',
    { accountId: ID, mailbox: 'INBOX', uid: '7', flags: ['Seen'] },
    'POST',
    `/accounts/${ID}/mailboxes/INBOX/messages/7/flags`,
    { flags: ['Seen'] },
  ],
  [
    'setFlagsBatch',
    (c) => c.setFlagsBatch(ID, 'INBOX', ['7'], []),
    'imap_set_flags_batch',
    { accountId: ID, mailbox: 'INBOX', uids: ['7'], flags: [] },
    'POST',
    `/accounts/${ID}/mailboxes/INBOX/messages/flags-batch`,
    { uids: ['7'], flags: [] },
  ],
  [
    'searchMessages without mailbox and field',
    (c) => c.searchMessages(ID, 'big report'),
    'imap_search_messages',
    { accountId: ID, q: 'big report', field: null, mailbox: null },
    'GET',
    `/accounts/${ID}/search?q=big%20report`,
    undefined,
  ],
  [
    'searchMessages with mailbox and field',
    (c) => c.searchMessages(ID, 'a&b=c', 'Sent Items', 'From'),
    'imap_search_messages',
    { accountId: ID, q: 'a&b=c', field: 'From', mailbox: 'Sent Items' },
    'GET',
    `/accounts/${ID}/search?q=a%26b%3Dc&field=From&mailbox=Sent%20Items`,
    undefined,
  ],
  [
    'sendMessage',
    (c) => c.sendMessage(ID, MESSAGE),
    'imap_send_message',
    { accountId: ID, msg: WITH_DEFAULTS },
    'POST',
    `/accounts/${ID}/send`,
    WITH_DEFAULTS,
  ],
  [
    'getAttachmentBase64',
    (c) => c.getAttachmentBase64(ID, 'INBOX', '7', '3'),
    'imap_get_attachment',
    { accountId: ID, mailbox: 'INBOX', uid: '7', partId: '3' },
    'GET',
    `/accounts/${ID}/mailboxes/INBOX/messages/7/attachment/3`,
    undefined,
  ],
  [
    'getAttachmentsBatch',
    (c) => c.getAttachmentsBatch(ID, 'INBOX', '7', ['3', '5']),
    'imap_get_attachments_batch',
    { accountId: ID, mailbox: 'INBOX', uid: '7', partIds: ['3', '5'] },
    'POST',
    `/accounts/${ID}/mailboxes/INBOX/messages/7/attachments`,
    { part_ids: ['3', '5'] },
  ],
]

describe('over the command bridge', () => {
  afterEach(removeNativeBridge)

  it.each(CASES)('%s runs its command with the camel-case arguments', async (_, call, command, args) => {
    const invoke = installNativeBridge({ [command]: () => ({ id: 'new-id' }) })
    await call(createImapClient())
    expect(invoke).toHaveBeenCalledExactlyOnceWith(command, args)
  })

  it('answers the new account id, the records as given and the error text', async () => {
    const summaries = [{ uid: '4294967295', mailbox: 'INBOX', subject: '', flags: ['Seen'] }]
    installNativeBridge({
      imap_add_account: () => ({ id: ID }),
      imap_list_messages: () => summaries,
      imap_set_flags: () => null,
      imap_get_message: () => {
        throw 'account not found'
      },
      imap_get_attachments_batch: () => ({ attachments: [{ part_id: '3', data_base64: 'YQ==', size: 1 }] }),
    })
    const client = createImapClient()
    expect(await client.addAccount({ name: 'n' })).toBe(ID)
    expect(await client.getAttachmentsBatch(ID, 'INBOX', '1', ['3'])).toEqual([{ part_id: '3', data_base64: 'YQ==', size: 1 }])
    expect(await client.getMessages(ID, 'INBOX')).toEqual(summaries)
    expect(await client.setFlags(ID, 'INBOX', '1', [])).toBeNull()
    await expect(client.getMessage(ID, 'INBOX', '1')).rejects.toBe('account not found')
  })

  it('lets every field the caller gives win over the send defaults, and an undefined one not', async () => {
    const invoke = installNativeBridge({ imap_send_message: () => null })
    const attachments = [{ filename: 'a.txt', content_type: 'text/plain', data_base64: 'YQ==' }]
    await createImapClient().sendMessage(ID, { ...MESSAGE, bcc: undefined, attachments, save_to_sent: false, sign_message: true })
    expect(invoke.mock.calls[0]![1]).toEqual({
      accountId: ID,
      msg: { ...MESSAGE, bcc: [], attachments, save_to_sent: false, sign_message: true, encrypt_message: false },
    })
  })

  it('hands account secrets to the desktop program', async () => {
    const invoke = installNativeBridge({ imap_add_account: () => ({ id: ID }), imap_update_account: () => null })
    await createImapClient().addAccount({ name: 'n', password: 'secret' })
    await createImapClient().updateAccount(ID, { password: 'secret' })
    expect(invoke.mock.calls.map(([, args]) => (args as { config: { password: string } }).config.password)).toEqual(['secret', 'secret'])
  })

  it('reports the bridge as running without asking anything', async () => {
    const invoke = installNativeBridge()
    expect(await isBridgeRunning()).toBe(true)
    expect(invoke).not.toHaveBeenCalled()
  })
})

interface Received {
  method: string
  url: string
  contentType: string | undefined
  body: string
}

describe('over the loopback HTTP API', () => {
  let server: Server
  let base: string
  let received: Received[] = []
  let answer: (req: IncomingMessage, res: ServerResponse) => void = (_, res) => res.end()

  beforeAll(async () => {
    server = createServer((req, res) => {
      // A page outside the desktop program calls across origins, as a browser would.
      res.setHeader('Access-Control-Allow-Origin', '*')
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, DELETE')
      res.setHeader('Access-Control-Allow-Headers', 'Content-Type')
      if (req.method === 'OPTIONS') return void res.end()
      let body = ''
      req.on('data', (chunk: Buffer) => (body += chunk.toString()))
      req.on('end', () => {
        received.push({ method: req.method!, url: req.url!, contentType: req.headers['content-type'], body })
        answer(req, res)
      })
    })
    await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready))
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/api/v1`
  })
  afterAll(() => new Promise<void>((closed) => server.close(() => closed())))
  afterEach(() => {
    received = []
    answer = (_, res) => res.end()
  })

  it.each(CASES)('%s sends its request as JSON', async (_, call, _command, _args, method, path, body) => {
    answer = (_, res) => res.end(JSON.stringify({ id: 'new-id' }))
    await call(createImapClient(base))
    expect(received.map((r) => ({ ...r, body: r.body === '' ? undefined : JSON.parse(r.body) }))).toEqual([
      { method, url: '/api/v1' + path, contentType: 'application/json', body },
    ])
  })

  it('answers the parsed JSON, and null for an empty body', async () => {
    const client = createImapClient(base)
    answer = (_, res) => res.end(JSON.stringify({ id: ID }))
    expect(await client.addAccount({ name: 'n' })).toBe(ID)
    answer = (_, res) => res.end('[{"path":"INBOX","name":"INBOX","mailbox_type":"inbox","total":0,"unseen":0,"children":[]}]')
    expect(await client.getMailboxes(ID)).toEqual([{ path: 'INBOX', name: 'INBOX', mailbox_type: 'inbox', total: 0, unseen: 0, children: [] }])
    answer = (_, res) => res.end()
    expect(await client.removeAccount(ID)).toBeNull()
    await expect(client.addAccount({ name: 'n' })).rejects.toBe('Invalid answer from the IMAP bridge: no account id')
  })

  it.each([
    ['the JSON error field', 404, 'Not Found', '{"error":"account not found"}', 'account not found'],
    ['the status text when the body is not JSON', 500, 'Internal Server Error', '<html>oops</html>', 'Internal Server Error'],
    ['the status text when the error field is missing', 502, 'Bad Gateway', '{"message":"x"}', 'Bad Gateway'],
    ['the status text when the body is empty', 403, 'Forbidden', '', 'Forbidden'],
  ])('a failure status rejects with %s', async (_, status, statusText, body, expected) => {
    answer = (_, res) => {
      res.writeHead(status, statusText)
      res.end(body)
    }
    await expect(createImapClient(base).listAccounts()).rejects.toBe(expected)
  })

  it('rejects with a clear text when a success answer is not JSON', async () => {
    answer = (_, res) => res.end('not json')
    await expect(createImapClient(base).listAccounts()).rejects.toMatch(/^Invalid answer from the IMAP bridge/)
  })

  it.each<[string, (client: ImapClient) => Promise<unknown>]>([
    ['adding an account with its password', (c) => c.addAccount({ name: 'n', username: 'u', password: 'secret' })],
    ['adding an account with its certificate password', (c) => c.addAccount({ name: 'n', smime_p12_password: 'secret' })],
    ['changing the password', (c) => c.updateAccount(ID, { name: 'n', password: 'secret' })],
    ['changing the sign-in token', (c) => c.updateAccount(ID, { oauth2_token: 'token' })],
  ])('refuses %s without sending anything', async (_, call) => {
    await expect(call(createImapClient(base))).rejects.toBe(LOOPBACK_SECRET_REFUSED)
    expect(received).toEqual([])
  })

  it('keeps a slash or dots in an account id or UID inside their own path segment', async () => {
    await createImapClient(base).getMessage('../../admin', 'INBOX', '1/../2')
    expect(received[0]!.url).toBe('/api/v1/accounts/..%2F..%2Fadmin/mailboxes/INBOX/messages/1%2F..%2F2')
  })

  it('sees the bridge running when anything answers, even a failure', async () => {
    answer = (_, res) => {
      res.writeHead(500)
      res.end()
    }
    expect(await createImapClient(base).isBridgeRunning()).toBe(true)
    expect(received.map((r) => [r.method, r.url])).toEqual([['GET', '/api/v1/accounts']])
  })

  it('gives up on a silent bridge after the probe time-out', async () => {
    answer = () => {
      // never answers
    }
    const started = Date.now()
    expect(await createImapClient(base).isBridgeRunning()).toBe(false)
    const waited = Date.now() - started
    expect(waited).toBeGreaterThanOrEqual(BRIDGE_PROBE_TIMEOUT_MS - 50)
    expect(waited).toBeLessThan(BRIDGE_PROBE_TIMEOUT_MS + 3000)
  })

  it('sees no bridge where nothing listens, and rejects calls with the network error', async () => {
    const closed = createServer()
    await new Promise<void>((ready) => closed.listen(0, '127.0.0.1', ready))
    const port = (closed.address() as AddressInfo).port
    await new Promise<void>((done) => closed.close(() => done()))
    const client = createImapClient(`http://127.0.0.1:${port}/api/v1`)
    expect(await client.isBridgeRunning()).toBe(false)
    await expect(client.listAccounts()).rejects.toEqual(expect.any(String))
  })
})
