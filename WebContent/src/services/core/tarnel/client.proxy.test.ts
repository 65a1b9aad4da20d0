// In the desktop program the web view may refuse the server's certificate
// ("Load failed" in WebKitGTK); then every request must go through the
// native proxy, the long poll and the resume check included.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { SESSION_XML } from '../../../testing/fakeServer'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { setSessionState } from '../sessionState'
import { forgetTransports, getNativeShellTransport } from '../transport'
import { initTARNELClient, type TARNELClient } from '.'

type PollAnswer = string | Error | 'hang'

let client: TARNELClient
let invoke: ReturnType<typeof installNativeBridge>
let pollAnswers: PollAnswer[]
let fetchMock: ReturnType<typeof vi.fn>

const proxiedPolls = () =>
  invoke.mock.calls.filter(([cmd, args]) => cmd === 'proxy_fetch' && String((args as { url: string }).url).includes('/?ackSeq='))

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  forgetTransports()
  setSessionState('disconnected', 'test start')
  pollAnswers = []
  // The web view refuses every request, as it does for an untrusted certificate.
  fetchMock = vi.fn(async () => {
    throw new TypeError('Load failed')
  })
  vi.stubGlobal('fetch', fetchMock)
  invoke = installNativeBridge({
    proxy_fetch: (args) => {
      const url = String(args.url)
      if (url.includes('/TARNELLogin/')) return SESSION_XML
      if (url.includes('/?ackSeq=')) {
        const next = pollAnswers.shift() ?? 'hang'
        if (next === 'hang') return new Promise(() => {})
        if (next instanceof Error) throw next.message
        return next
      }
      return '<TARNEL><response/></TARNEL>'
    },
  })
  client = initTARNELClient({ baseUrl: 'https://mail.example.test' })
})

afterEach(() => {
  client.stopAsyncPoll()
  removeNativeBridge()
  vi.useRealTimers()
})

describe('after the switch to the native proxy', () => {
  it('logs in through the proxy without putting the transport into proxy mode', async () => {
    await client.login('anna', 'pw')
    expect(invoke.mock.calls[0]).toEqual([
      'proxy_fetch',
      {
        url: 'https://mail.example.test/TARNELLogin/?errorAsXML=1&userName=anna&password=pw&version=6.1&x2auth=1&canUpdatePwd=1',
        method: 'GET',
        body: null,
        contentType: null,
        cookie: null,
      },
    ])
    // The first session request tried the web view once more before switching.
    expect(fetchMock.mock.calls.map(([url]) => url)).toEqual([
      'https://mail.example.test/TARNELLogin/?errorAsXML=1&userName=anna&password=pw&version=6.1&x2auth=1&canUpdatePwd=1',
      'https://mail.example.test/Session/s1/sync',
    ])
    expect(getNativeShellTransport()!.isProxyMode()).toBe(true)
  })

  it('runs the long poll through the proxy and reads its answers', async () => {
    pollAnswers.push('<TARNEL respSeq="17"><presence from="bob"/></TARNEL>')
    const seen: string[] = []
    client.onAsync('presence', (e) => seen.push(String(e.from)))
    await client.login('anna', 'pw')
    await vi.advanceTimersByTimeAsync(100)
    expect(proxiedPolls()).toHaveLength(2)
    expect((proxiedPolls()[1]![1] as { url: string; method: string }).url).toMatch(/\/Session\/s1\/\?ackSeq=17&maxWait=20&random=\d+$/)
    expect(seen).toEqual(['bob'])
    expect(fetchMock).toHaveBeenCalledTimes(2)
  })

  it('counts a failing proxy, and an error page it passes on, as poll failures', async () => {
    pollAnswers.push(new Error('operation timed out'), 'Session not found', new Error('x'), new Error('x'), new Error('x'))
    let lost = 0
    client = initTARNELClient({ baseUrl: 'https://mail.example.test', onDisconnect: () => lost++ })
    await client.login('anna', 'pw')
    await vi.advanceTimersByTimeAsync(4 * 2000)
    expect(proxiedPolls()).toHaveLength(5)
    expect(lost).toBe(1)
    expect(client.session).toBeNull()
  })

  it('resumes a stored session through the proxy when the web view fails', async () => {
    localStorage.setItem('tervalo-resume-urlid', 's9')
    localStorage.setItem('tervalo-resume-username', 'anna')
    const session = await client.resumeSession()
    expect(session).toMatchObject({ urlID: 's9', userName: 'anna' })
    expect(invoke.mock.calls[0]).toEqual([
      'proxy_fetch',
      {
        url: 'https://mail.example.test/Session/s9/sync',
        method: 'POST',
        body: '<TARNEL><noop id="resume_test"/></TARNEL>',
        contentType: 'text/xml',
        cookie: null,
      },
    ])
  })

  it('does not resume a session whose proxied answer is an error page', async () => {
    localStorage.setItem('tervalo-resume-urlid', 's9')
    invoke.mockImplementation(async () => '<html><body>404 Not Found</body></html>')
    expect(await client.resumeSession()).toBeNull()
  })
})
