import { beforeEach, describe, expect, it } from 'vitest'
import { errorText } from './errorText'
import { registerReset, registeredResetNames, runResets } from './resetRegistry'
import { markSessionExpired, onSessionEvent, setSessionState, type SessionEvent } from './sessionState'

describe('session state events', () => {
  let events: SessionEvent[]
  let stop: () => void

  beforeEach(() => {
    setSessionState('disconnected', 'start')
    events = []
    stop = onSessionEvent((event) => events.push(event))
    return () => stop()
  })

  it('sends one change for the same state set twice, and a loss for expired or disconnected', () => {
    setSessionState('error', 'first')
    setSessionState('error', 'second')
    setSessionState('expired', 'gone')
    setSessionState('active', 'back')
    expect(events).toEqual([
      { type: 'stateChange', state: 'error', reason: 'first' },
      { type: 'stateChange', state: 'expired', reason: 'gone' },
      { type: 'sessionLost', state: 'expired', reason: 'gone' },
      { type: 'stateChange', state: 'active', reason: 'back' },
    ])
  })

  it('marks expiry once, with the default reason', () => {
    markSessionExpired()
    markSessionExpired('again')
    expect(events.map((e) => `${e.type}:${e.reason}`)).toEqual(['stateChange:Session expired', 'sessionLost:Session expired'])
  })

  it('keeps informing the others when a listener throws, and holds a listener once', () => {
    const stopThrowing = onSessionEvent(() => {
      throw new Error('bad listener')
    })
    const twice = (event: SessionEvent) => events.push({ ...event, reason: 'twice' })
    const stopTwice = onSessionEvent(twice)
    onSessionEvent(twice)
    setSessionState('active', 'up')
    expect(events.map((e) => e.reason)).toEqual(['up', 'twice'])
    stopThrowing()
    stopTwice()
    setSessionState('error', 'down')
    expect(events.map((e) => e.reason)).toEqual(['up', 'twice', 'down'])
  })
})

describe('the reset registry', () => {
  it('keeps the first place of a name registered twice, runs the newer function, and survives failures', async () => {
    const ran: string[] = []
    registerReset('first', () => ran.push('first'))
    registerReset('search', () => ran.push('old search'))
    registerReset('failing', async () => {
      throw new Error('broken')
    })
    registerReset('last', async () => ran.push('last'))
    registerReset('search', () => ran.push('search'))
    await runResets()
    await runResets()
    expect(registeredResetNames()).toEqual(['first', 'search', 'failing', 'last'])
    expect(ran).toEqual(['first', 'search', 'last', 'first', 'search', 'last'])
  })
})

describe('error text', () => {
  it.each([
    ['an Error', new Error('boom'), 'boom'],
    ['an Error with an empty message', new Error(''), ''],
    ['a text', 'plain', 'plain'],
    ['an object with a numeric message', { message: 42 }, '42'],
    ['null', null, 'An error occurred'],
    ['a number', 7, 'An error occurred'],
    ['an object without message', {}, 'An error occurred'],
  ])('of %s', (_, value, expected) => {
    expect(errorText(value)).toBe(expected)
  })

  it('uses the given default', () => {
    expect(errorText(undefined, 'Login failed')).toBe('Login failed')
  })
})
