// The store "presence" against the simulated server.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { runResets } from '../services/core/resetRegistry'
import { USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { usePresenceStore } from './presence'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()

beforeEach(() => setActivePinia(createPinia()))

describe('store "presence"', () => {
  it.each([
    ['busy', undefined, '<presenceSet><presence>dnd</presence><status/></presenceSet>', 'dnd'],
    ['out-lunch', 'Back at 2 & <soon>', '<presenceSet><presence>xa</presence><status>Back at 2 &amp; &lt;soon&gt;</status></presenceSet>', 'xa'],
    ['offline', undefined, '<presenceSet type="unavailable"><status/></presenceSet>', 'offline'],
  ] as const)('sends the menu choice %s as the protocol value', async (choice, text, request, stored) => {
    await signIn()
    const presence = usePresenceStore()
    await presence.setPresence(choice, text)
    expect(requests()).toEqual([request])
    expect(sim.im(USER)?.presence).toBe(stored)
    expect(presence.currentPresence).toBe(choice)
    expect(presence.statusText).toBe(text ?? '')
    expect(presence.loading).toBe(false)
  })

  it('initialises to online once per login, ignoring failures, and keeps the old choice when the server refuses', async () => {
    await signIn()
    const presence = usePresenceStore()
    sim.configure({ requestFaults: [{ request: 'presenceSet', errorText: 'Presence unavailable' }] })
    await expect(presence.initialize()).resolves.toBeUndefined()
    expect(presence.currentPresence).toBe('offline')
    await presence.initialize()
    expect(presence.presenceName).toBe('Online')

    sim.configure({ requestFaults: [{ request: 'presenceSet', errorText: 'Presence unavailable' }] })
    await expect(presence.setPresence('in-meeting')).rejects.toThrow('Presence unavailable')
    expect(presence.currentPresence).toBe('online')
    expect(presence.loading).toBe(false)
    expect(presence.getPresenceName('be-back')).toBe('Be Right Back')
    expect(presence.getPresenceName('mobile')).toBe('mobile')

    // The layout mounts again with every view; the user's choice stays.
    await presence.setPresence('away', 'Walk')
    sim.clearLog()
    await presence.initialize()
    expect(requests()).toEqual([])
    expect([presence.currentPresence, presence.statusText]).toEqual(['away', 'Walk'])

    await runResets()
    expect([presence.currentPresence, presence.statusText]).toEqual(['offline', ''])
  })

  it('announces the presence again in the new session of a silent login: the choice made before, else online', async () => {
    await signIn()
    const presence = usePresenceStore()
    // The session ended before the first announcement reached it.
    sim.configure({ requestFaults: [{ request: 'presenceSet', errorText: 'Session expired' }] })
    await presence.initialize()
    expect(presence.presenceName).toBe('Offline')

    await signInAgain()
    await presence.initialize()
    expect(requests()).toEqual(['<presenceSet><presence>online</presence><status/></presenceSet>'])
    expect(presence.presenceName).toBe('Online')

    await presence.setPresence('busy', 'Call')
    await signInAgain()
    await presence.initialize()
    await presence.initialize()
    expect(requests()).toEqual(['<presenceSet><presence>dnd</presence><status>Call</status></presenceSet>'])
    expect([presence.currentPresence, sim.im(USER)?.presence]).toEqual(['busy', 'dnd'])
  })
})
