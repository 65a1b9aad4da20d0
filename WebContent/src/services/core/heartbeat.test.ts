import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { getServerCapabilities } from './capabilities'
import { checkSessionNow, HEARTBEAT_INTERVAL_MS, resetSessionState, startHeartbeat } from './heartbeat'
import { getSessionState, onSessionEvent, setSessionState, type SessionEvent } from './sessionState'
import { initTARNELClient, type TARNELClient } from './tarnel'

let client: TARNELClient
let noop: ReturnType<typeof vi.fn>
let events: SessionEvent[]
let stop: () => void

beforeEach(() => {
  vi.useFakeTimers()
  setSessionState('disconnected', 'start')
  client = initTARNELClient({ baseUrl: 'https://mail.example.test' })
  noop = vi.fn(async () => ({ id: 'req_1', data: [] }))
  client.request = noop as unknown as TARNELClient['request']
  events = []
  stop = onSessionEvent((event) => events.push(event))
})

afterEach(() => {
  stop()
  resetSessionState()
  vi.useRealTimers()
})

const failWith = (message: string) => noop.mockRejectedValue(new Error(message))

describe('the heartbeat', () => {
  it('sends a noop every five minutes once started', async () => {
    startHeartbeat()
    expect(getSessionState()).toBe('active')
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS - 1)
    expect(noop).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(noop).toHaveBeenCalledWith('noop')
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS)
    expect(noop).toHaveBeenCalledTimes(2)
  })

  it('counts plain failures to three, changing the state once, then stops', async () => {
    startHeartbeat()
    failWith('Not connected')
    await vi.advanceTimersByTimeAsync(2 * HEARTBEAT_INTERVAL_MS)
    expect(getSessionState()).toBe('error')
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS)
    expect(events.map((e) => `${e.type} ${e.state} ${e.reason}`)).toEqual([
      'stateChange active heartbeat started',
      'stateChange error Heartbeat failed (attempt 1/3)',
      'stateChange disconnected 3 consecutive failures',
      'sessionLost disconnected 3 consecutive failures',
    ])
    await vi.advanceTimersByTimeAsync(5 * HEARTBEAT_INTERVAL_MS)
    expect(noop).toHaveBeenCalledTimes(3)
  })

  it.each([
    ['Session expired', 'expired'],
    ['Unauthorized access', 'expired'],
    ['Please login again', 'expired'],
    ['SESSION LOST', 'error'],
    ['Server error (HTTP 500)', 'error'],
  ])('takes the failure "%s" to the state %s', async (message, state) => {
    startHeartbeat()
    failWith(message)
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS)
    expect(getSessionState()).toBe(state)
  })

  it('returns to active on a success after a loss, and sends one noop for checks that overlap', async () => {
    startHeartbeat()
    failWith('Session expired')
    expect(await checkSessionNow()).toBe(false)
    let answer: () => void = () => {}
    noop.mockImplementation(() => new Promise((done) => (answer = () => done({ id: 'req_2', data: [] }))))
    const first = checkSessionNow()
    expect(await checkSessionNow()).toBe(false)
    answer()
    expect(await first).toBe(true)
    expect(noop).toHaveBeenCalledTimes(2)
    expect(events.at(-1)).toEqual({ type: 'stateChange', state: 'active', reason: 'heartbeat success' })
  })

  it('counts a missing client as a plain failure', async () => {
    const { checkSessionNow: check } = await freshModules()
    expect(await check()).toBe(false)
  })

  it('forgets everything at logout', async () => {
    startHeartbeat()
    resetSessionState()
    expect(getSessionState()).toBe('disconnected')
    expect(events.at(-1)).toEqual({ type: 'sessionLost', state: 'disconnected', reason: 'logout' })
    expect(getServerCapabilities()).toEqual({ emailIndex: null, fileIndex: null, sharingDb: null, zoom: null })
    await vi.advanceTimersByTimeAsync(2 * HEARTBEAT_INTERVAL_MS)
    expect(noop).not.toHaveBeenCalled()
  })
})

async function freshModules() {
  vi.resetModules()
  return import('./heartbeat')
}
