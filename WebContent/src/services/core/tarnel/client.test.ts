import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeServer, type FakeServer } from '../../../testing/fakeServer'
import { getSessionState, onSessionEvent, setSessionState, type SessionEvent } from '../sessionState'
import { forgetTransports } from '../transport'
import { getTARNELClient, initTARNELClient, type TARNELClient } from '.'

let server: FakeServer
let client: TARNELClient
let disconnects: number

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  forgetTransports()
  setSessionState('disconnected', 'test start')
  server = installFakeServer()
  disconnects = 0
  client = initTARNELClient({ baseUrl: 'https://mail.example.test', onDisconnect: () => disconnects++ })
})

afterEach(() => {
  client.stopAsyncPoll()
  vi.useRealTimers()
})

describe('requests', () => {
  it('numbers requests per login and starts again at req_1 after logout', async () => {
    await client.login('anna', 'pw')
    await client.request('noop')
    expect(server.posts()).toEqual([
      '<TARNEL><setSessionOption name="reportMailboxChanges" value="yes" id="req_1"/></TARNEL>',
      // req_2 went to the long poll's URL
      '<TARNEL><noop id="req_3"/></TARNEL>',
    ])
    await client.logout()
    await expect(client.request('noop')).rejects.toThrow('Not connected')
    server.calls.length = 0
    await client.login('anna', 'pw')
    expect(server.posts()[0]).toContain('id="req_1"')
  })

  it('posts to the session path as text/xml', async () => {
    await client.login('anna', 'pw')
    expect(server.calls.find((c) => c.method === 'POST')!.url).toBe('https://mail.example.test/Session/s1/sync')
  })

  it.each([404, 550])('drops the session on HTTP %i and posts nothing more', async (status) => {
    await client.login('anna', 'pw')
    const events: SessionEvent[] = []
    const stop = onSessionEvent((event) => events.push(event))
    server.sync = () => ({ status, body: 'gone' })
    await expect(client.request('noop')).rejects.toThrow('Session expired')
    expect(events[0]).toEqual({ type: 'stateChange', state: 'expired', reason: `Session expired (HTTP ${status})` })
    expect(disconnects).toBe(1)
    const posted = server.posts().length
    await expect(client.request('noop')).rejects.toThrow('Not connected')
    expect(server.posts()).toHaveLength(posted)
    stop()
  })

  it('fails on an error status whose body is not a protocol answer', async () => {
    await client.login('anna', 'pw')
    server.sync = () => ({ status: 500, body: '<html><body><h1>Internal Server Error</h1></body></html>' })
    await expect(client.request('noop')).rejects.toThrow('Server error (HTTP 500)')
    server.sync = () => ({ status: 503, body: '<TARNEL><response id="req_4" errorText="Server is busy"/></TARNEL>' })
    await expect(client.request('noop')).rejects.toThrow('Server is busy')
    server.sync = () => ({ status: 200, body: 'not xml' })
    await expect(client.request('noop')).rejects.toThrow('Invalid server response: not well-formed XML')
  })

  it('hands each element of the result to the callback, and unsolicited ones to subscribers even on error', async () => {
    await client.login('anna', 'pw')
    const seen: string[] = []
    client.onAsync('presence', () => {
      throw new Error('faulty subscriber')
    })
    client.onAsync('presence', (e) => seen.push('sub:' + e.from))
    server.sync = (body) => {
      const id = /id="(req_\d+)"/.exec(body)![1]
      return {
        status: 200,
        body: `<TARNEL><item id="${id}" n="1"/><presence from="bob"/><item id="${id}" n="2"/><response id="${id}" errorText="Partly failed"/></TARNEL>`,
      }
    }
    const perElement: string[] = []
    await expect(client.request('list', {}, (e) => perElement.push(String(e.n)))).rejects.toThrow('Partly failed')
    expect(perElement).toEqual(['1', '2'])
    expect(seen).toEqual(['sub:bob'])
  })

  it('unsubscribes one occurrence of a handler at a time', () => {
    const calls: number[] = []
    const handler = () => calls.push(1)
    const first = client.onAsync('readIM', handler)
    client.onAsync('readIM', handler)
    client.dispatchAsync({ _tagName: 'readIM' })
    first()
    client.dispatchAsync({ _tagName: 'readIM' })
    expect(calls).toHaveLength(3)
    first()
    first()
    client.dispatchAsync({ _tagName: 'readIM' })
    expect(calls).toHaveLength(3)
  })

  it('calls the configured catch-all after the subscribers', () => {
    const order: string[] = []
    const c = initTARNELClient({ baseUrl: 'x', onAsyncMessage: (e) => order.push('all:' + e._tagName) })
    c.onAsync('taskEvent', () => order.push('sub'))
    c.dispatchAsync({ _tagName: 'taskEvent' })
    expect(order).toEqual(['sub', 'all:taskEvent'])
    expect(getTARNELClient()).toBe(c)
  })
})

describe('login answers', () => {
  it('reads the second-factor methods and starts nothing else', async () => {
    server.login = () =>
      '<TARNEL><session urlID="s2" userName="anna" x2auth="1"/><x2auth>' +
      '<subKey key="totp"><subKey key="humanTag">TOTP</subKey><subKey key="icon"></subKey></subKey>' +
      '<subKey key="email"><subKey key="address"><subValue>a@x.test</subValue></subKey></subKey>' +
      '<subKey key="sms"><subKey key="address"><subValue>+1</subValue><subValue>+2</subValue></subKey><other/></subKey>' +
      '</x2auth></TARNEL>'
    const session = await client.login('anna', 'pw')
    expect(session).toEqual({ urlID: 's2', userName: 'anna', x2authRequired: true, changePasswordRequired: false })
    expect(client.x2authMethods).toEqual([
      { key: 'totp', humanTag: 'TOTP' },
      { key: 'email', address: 'a@x.test' },
      { key: 'sms', address: ['+1', '+2'] },
    ])
    expect(server.posts()).toEqual([])
    expect(server.pollUrls()).toEqual([])
  })

  it.each([
    ['the first errorText anywhere', '<TARNEL><x><response errorText="Account locked"/></x><response errorText="later"/></TARNEL>', 'Account locked'],
    ['"Login failed" for an empty one', '<TARNEL><response errorText=""/></TARNEL>', 'Login failed'],
    ['"No session in response" without a session', '<TARNEL><response/></TARNEL>', 'No session in response'],
    ['"No session in response" for an error page', '<html><body>502 Bad Gateway</body></html>', 'No session in response'],
  ])('raises %s', async (_, answer, message) => {
    server.login = () => answer
    await expect(client.login('anna', 'pw')).rejects.toThrow(message)
  })

  it('gives up after 15 seconds without an answer', async () => {
    vi.mocked(fetch).mockImplementationOnce(
      (_url, init) => new Promise((_, reject) => init!.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    )
    const login = client.login('anna', 'pw')
    const outcome = expect(login).rejects.toThrow('Connection timed out — check server address')
    await vi.advanceTimersByTimeAsync(15000)
    await outcome
  })

  it('sets the skin from the first segment of the page path, except "sys"', async () => {
    ;(window as unknown as { happyDOM: { setURL(u: string): void } }).happyDOM.setURL('https://mail.example.test/blue/index.html')
    await client.login('anna', 'pw')
    expect(server.posts()[1]).toBe('<TARNEL><setSessionOption name="skin" value="blue" id="req_2"/></TARNEL>')
    await client.setSkinFromPrefs('green')
    expect(server.posts()).toHaveLength(2)
    ;(window as unknown as { happyDOM: { setURL(u: string): void } }).happyDOM.setURL('https://mail.example.test/sys/index.html')
    await client.logout()
    server.calls.length = 0
    await client.login('anna', 'pw')
    expect(server.posts()).toHaveLength(1)
    ;(window as unknown as { happyDOM: { setURL(u: string): void } }).happyDOM.setURL('http://localhost:3000/')
  })
})

describe('the long poll', () => {
  async function signedIn() {
    await client.login('anna', 'pw')
    expect(server.pollUrls()).toHaveLength(1)
  }

  it('re-arms 100 ms after an answer and acknowledges its respSeq', async () => {
    server.polls.push({ status: 200, body: '<TARNEL respSeq="17"><mailboxModified mailbox="INBOX"/></TARNEL>' })
    const seen: string[] = []
    client.onAsync('mailboxModified', (e) => seen.push(String(e.mailbox)))
    await signedIn()
    await vi.advanceTimersByTimeAsync(99)
    expect(server.pollUrls()).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(server.pollUrls()).toHaveLength(2)
    expect(server.pollUrls()[1]).toMatch(/\/Session\/s1\/\?ackSeq=17&maxWait=20&random=\d+$/)
    expect(seen).toEqual(['INBOX'])
  })

  it('waits 2000 ms after an error status without counting it as a failure', async () => {
    server.polls.push({ status: 503 }, { status: 503 }, { status: 503 }, { status: 503 }, { status: 503 }, { status: 503 })
    await signedIn()
    await vi.advanceTimersByTimeAsync(1999)
    expect(server.pollUrls()).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(server.pollUrls()).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(10000)
    expect(server.pollUrls()).toHaveLength(7)
    expect(client.session).not.toBeNull()
  })

  it('loses the session after five network failures in a row', async () => {
    server.polls.push('fail', 'fail', 'fail', 'fail', 'fail')
    const events: SessionEvent[] = []
    const stop = onSessionEvent((event) => events.push(event))
    await signedIn()
    await vi.advanceTimersByTimeAsync(4 * 2000)
    expect(server.pollUrls()).toHaveLength(5)
    expect(client.session).toBeNull()
    expect(disconnects).toBe(1)
    expect(events.map((e) => e.type)).toEqual(['stateChange', 'sessionLost'])
    expect(events[0]!.reason).toBe('Connection lost (5 consecutive network failures)')
    await vi.advanceTimersByTimeAsync(10000)
    expect(server.pollUrls()).toHaveLength(5)
    stop()
  })

  it('counts failures only in a row', async () => {
    server.polls.push('fail', 'fail', 'fail', 'fail', { status: 200, body: '<TARNEL/>' }, 'fail', 'fail', 'fail', 'fail')
    await signedIn()
    await vi.advanceTimersByTimeAsync(4 * 2000 + 100 + 3 * 2000)
    expect(server.pollUrls()).toHaveLength(9)
    expect(client.session).not.toBeNull()
  })

  it.each([404, 550])('loses the session at once on HTTP %i', async (status) => {
    server.polls.push({ status })
    await signedIn()
    await vi.advanceTimersByTimeAsync(0)
    expect(client.session).toBeNull()
    expect(getSessionState()).toBe('expired')
    await vi.advanceTimersByTimeAsync(5000)
    expect(server.pollUrls()).toHaveLength(1)
  })

  it('drops an answer it cannot read and goes on', async () => {
    server.polls.push({ status: 200, body: '<TARNEL respSeq="5"><broken' })
    await signedIn()
    await vi.advanceTimersByTimeAsync(100)
    expect(server.pollUrls()[1]).toContain('ackSeq=0&')
  })

  it('stops polling at logout', async () => {
    await signedIn()
    await client.logout()
    await vi.advanceTimersByTimeAsync(30000)
    expect(server.pollUrls()).toHaveLength(1)
    expect(localStorage.getItem('tervalo-resume-urlid')).toBeNull()
    expect(server.posts().slice(-2)).toEqual(['<TARNEL><bye id="req_3"/></TARNEL>', '<TARNEL><bye id="logout"/></TARNEL>'])
  })
})

describe('resume', () => {
  it('answers null without a stored id, sending nothing', async () => {
    expect(await client.resumeSession()).toBeNull()
    expect(server.calls).toEqual([])
  })

  it.each([
    ['an answer holding errorText', 200, '<TARNEL><response errorText="Unknown session"/></TARNEL>'],
    ['an answer holding a goodbye', 200, '<TARNEL><bye/></TARNEL>'],
    ['an error status', 500, '<TARNEL><response/></TARNEL>'],
    ['an answer that is no protocol document', 200, '<html>Welcome</html>'],
  ])('answers null for %s', async (_, status, body) => {
    localStorage.setItem('tervalo-resume-urlid', 's9')
    server.sync = () => ({ status, body })
    expect(await client.resumeSession()).toBeNull()
  })

  it('takes the stored session up again', async () => {
    localStorage.setItem('tervalo-resume-urlid', 's9')
    localStorage.setItem('tervalo-resume-username', 'anna')
    const session = await client.resumeSession()
    expect(session).toEqual({ urlID: 's9', userName: 'anna', x2authRequired: false, changePasswordRequired: false })
    expect(server.calls[0]).toEqual({
      url: 'https://mail.example.test/Session/s9/sync',
      method: 'POST',
      body: '<TARNEL><noop id="resume_test"/></TARNEL>',
    })
    expect(server.posts()[1]).toBe('<TARNEL><setSessionOption name="reportMailboxChanges" value="yes" id="req_1"/></TARNEL>')
  })
})

describe('addresses', () => {
  it.each([
    ['https://mail.example.test:8443/webmail/', 'https://mail.example.test:8443/'],
    ['not a url/', 'not a url/'],
    ['not a url', 'not a url/'],
  ])('the session URL base of %s is %s', (baseUrl, expected) => {
    expect(initTARNELClient({ baseUrl }).getSessionURLBase()).toBe(expected)
  })

  it('names an opened mailbox by its handle', () => {
    expect(client.createFolderHandle('INBOX')).toBe('INBOX-MM-1')
  })
})

describe('the client slot', () => {
  it('answers only after a client was created', async () => {
    vi.resetModules()
    const fresh = await import('.')
    expect(() => fresh.getTARNELClient()).toThrow('TARNEL client not initialized')
  })
})
