// In the other desktop host every exchange goes through its bridge object.
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest'
import { SESSION_XML } from '../../../testing/fakeServer'
import { setSessionState } from '../sessionState'
import { forgetTransports, getTransport } from '../transport'
import { initTARNELClient, type TARNELClient } from '.'

let client: TARNELClient
let bridge: {
  initSession: Mock<(baseUrl: string, sessionId: string, cookie: string) => Promise<boolean>>
  httpGet: Mock<(url: string) => Promise<string>>
  executeTARNEL: Mock<(xml: string) => Promise<string>>
  pollAsync: Mock<(ackSeq: number, maxWait: number) => Promise<string>>
}
let polls: (string | Error | 'hang')[]
let lost: number

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  setSessionState('disconnected', 'test start')
  document.cookie = 'other=1'
  document.cookie = 'BrennixWebUser=abc123'
  polls = []
  lost = 0
  bridge = {
    initSession: vi.fn(async () => true),
    httpGet: vi.fn(async () => SESSION_XML),
    executeTARNEL: vi.fn(async () => '<TARNEL><response/></TARNEL>'),
    pollAsync: vi.fn(async () => {
      const next = polls.shift() ?? 'hang'
      if (next === 'hang') return new Promise<string>(() => {})
      if (next instanceof Error) throw next
      return next
    }),
  }
  window.tervaloBridge = { isReady: true, ...bridge }
  forgetTransports()
  getTransport()
  client = initTARNELClient({ baseUrl: 'https://mail.example.test', onDisconnect: () => lost++ })
})

afterEach(() => {
  client.stopAsyncPoll()
  delete window.tervaloBridge
  forgetTransports()
  vi.useRealTimers()
})

describe('in the other desktop host', () => {
  it('logs in, hands the session cookie to the host and posts documents through it', async () => {
    await client.login('anna', 'pw')
    expect(bridge.httpGet).toHaveBeenCalledWith(
      'https://mail.example.test/TARNELLogin/?errorAsXML=1&userName=anna&password=pw&version=6.1&x2auth=1&canUpdatePwd=1',
    )
    expect(bridge.initSession).toHaveBeenCalledWith('https://mail.example.test', 's1', 'abc123')
    expect(bridge.executeTARNEL).toHaveBeenCalledWith('<TARNEL><setSessionOption name="reportMailboxChanges" value="yes" id="req_1"/></TARNEL>')
    expect(bridge.pollAsync).toHaveBeenCalledWith(0, 20)
  })

  it('fails the login when the host does not take the session', async () => {
    bridge.initSession.mockResolvedValue(false)
    await expect(client.login('anna', 'pw')).rejects.toThrow('Failed to initialize desktop proxy')
  })

  it("raises the host's error, and ends the session when the host says it expired", async () => {
    await client.login('anna', 'pw')
    bridge.executeTARNEL.mockResolvedValueOnce('{"error":"host unreachable"}')
    await expect(client.request('noop')).rejects.toThrow('host unreachable')
    bridge.executeTARNEL.mockResolvedValueOnce('{"sessionExpired":true,"message":"gone"}')
    await expect(client.request('noop')).rejects.toThrow('Session expired')
    expect(lost).toBe(1)
    await expect(client.request('noop')).rejects.toThrow('Not connected')
  })

  it('polls through the host, acknowledging respSeq and counting its errors', async () => {
    polls.push('<TARNEL respSeq="9"/>', '{"error":"timeout"}', new Error('bridge gone'))
    await client.login('anna', 'pw')
    await vi.advanceTimersByTimeAsync(100)
    expect(bridge.pollAsync).toHaveBeenLastCalledWith(9, 20)
    await vi.advanceTimersByTimeAsync(2000)
    await vi.advanceTimersByTimeAsync(2000)
    expect(bridge.pollAsync).toHaveBeenCalledTimes(4)
    expect(client.session).not.toBeNull()
  })

  it('loses the session when the host reports it not found', async () => {
    polls.push('{"status":404}')
    await client.login('anna', 'pw')
    await vi.advanceTimersByTimeAsync(0)
    expect(lost).toBe(1)
    expect(client.session).toBeNull()
  })
})
