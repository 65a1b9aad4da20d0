// The store "contacts" against the simulated server: the card display options
// reach the account whatever the timing of the books' reloads, and a refused
// write is shown and kept for the next one.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { getPrefs, readPrefs } from '../services/core/prefs'
import { useSignedInSimulator } from '../testing/signedInSimulator'
import { SIM_WAIT } from '../testing/simulator'
import { useContactsStore } from './contacts'

const { sim, signIn, requests } = useSignedInSimulator()

beforeEach(() => setActivePinia(createPinia()))
afterEach(() => vi.useRealTimers())

const STORED = JSON.stringify({ showEmail: false, cardWidth: 300 })

async function signedIn(): Promise<ReturnType<typeof useContactsStore>> {
  await signIn({ mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', messages: [] } }, prefs: { VadsContactsCardPrefs: STORED } })
  const store = useContactsStore()
  await store.loadFolders()
  expect(store.cardDisplayPrefs).toMatchObject({ showEmail: false, cardWidth: 300, showOrganization: false })
  // Only the debounce is held; the requests run as they would.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  return store
}

const prefsWrites = () => requests().filter((request) => request.startsWith('<prefsStore'))

/** The options as the account holds them now, read back from the server. */
async function accountOptions(): Promise<Record<string, unknown>> {
  await readPrefs()
  return JSON.parse(String(getPrefs().VadsContactsCardPrefs))
}

describe('the card display options', () => {
  it('writes a choice made at once after the books load, and a reload of the books before the write keeps it', async () => {
    const store = await signedIn()
    store.setCardDisplayPref('showOrganization', true)
    await store.loadFolders()
    expect(store.cardDisplayPrefs.showOrganization).toBe(true)
    vi.advanceTimersByTime(1999)
    expect(prefsWrites()).toEqual([])
    vi.advanceTimersByTime(1)
    await vi.waitFor(() => expect(prefsWrites()).toHaveLength(1), SIM_WAIT)
    expect(await accountOptions()).toMatchObject({ showEmail: false, cardWidth: 300, showOrganization: true })

    // What was written is what a later reload shows, and an unchanged choice is not written again.
    store.setCardDisplayPref('cardWidth', 300)
    await store.loadFolders()
    vi.advanceTimersByTime(2000)
    // Waits for the write queue: a no-op unless something is left unwritten.
    await store.saveCardPrefs()
    expect(store.cardDisplayPrefs).toMatchObject({ showOrganization: true, cardWidth: 300 })
    expect(prefsWrites()).toHaveLength(1)
  })

  it('writes the last of quick changes once, two seconds after it', async () => {
    const store = await signedIn()
    for (const width of [310, 320, 330]) {
      store.setCardDisplayPref('cardWidth', width)
      vi.advanceTimersByTime(1500)
    }
    expect(prefsWrites()).toEqual([])
    vi.advanceTimersByTime(500)
    await vi.waitFor(() => expect(prefsWrites()).toHaveLength(1), SIM_WAIT)
    expect(await accountOptions()).toMatchObject({ cardWidth: 330 })
  })

  it('shows a refused write and keeps the choice until a later write carries it', async () => {
    const store = await signedIn()
    sim.configure({ requestFaults: [{ request: 'prefsStore', errorText: 'Preferences are read-only' }] })
    store.setCardDisplayPref('showAllPhones', true)
    vi.advanceTimersByTime(2000)
    await vi.waitFor(() => expect(store.cardPrefsError).toBe('Preferences are read-only'), SIM_WAIT)
    await store.loadFolders()
    expect(store.cardDisplayPrefs.showAllPhones, 'a reload keeps the choice not yet stored').toBe(true)

    store.setCardDisplayPref('showPhone', false)
    vi.advanceTimersByTime(2000)
    await vi.waitFor(() => expect(store.cardPrefsError).toBeNull(), SIM_WAIT)
    expect(await accountOptions()).toMatchObject({ showAllPhones: true, showPhone: false, cardWidth: 300 })
  })
})
