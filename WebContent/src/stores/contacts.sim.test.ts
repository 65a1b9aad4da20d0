// The store "contacts" against the simulated server: the card display options
// reach the account whatever the timing of the books' reloads, a refused
// write is shown and kept for the next one, and the open book carries on
// after a silent login.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { getPrefs, readPrefs } from '../services/core/prefs'
import { deliver, USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { SIM_WAIT, until } from '../testing/simulator'
import { useContactsStore } from './contacts'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()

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

const card = (name: string) => ({
  vcard: `<vCard><FN><VALUE>${name}</VALUE></FN><EMAIL><WORK/><VALUE>${name.toLowerCase()}@example.test</VALUE></EMAIL></vCard>`,
})
const names = (store: ReturnType<typeof useContactsStore>) => store.contacts.map((contact) => contact.name).sort()
const stored = () =>
  sim
    .mailbox(USER, 'Contacts')!
    .messages.map((message) => message.subject)
    .sort()

describe('the open address book after a silent login', () => {
  it("opens the book in the new session, where reading, writing and the other clients' changes work", async () => {
    const first = await signIn({ mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', messages: [card('Alma'), card('Bert'), card('Cleo')] } } })
    const store = useContactsStore()
    await store.loadFolders()
    await store.loadContacts()
    const bert = store.contacts.find((contact) => contact.name === 'Bert')!
    const second = await signInAgain()
    sim.addMessages(USER, 'Contacts', [card('Dana')])

    // What the page does on the new session; reading a card waits for the book to be open there.
    const rebound = store.rebind()
    await store.selectContact(bert)
    await rebound
    expect(store.selectedContact).toMatchObject({ name: 'Bert', vCardLoaded: true })
    expect(names(store), 'the book read again in the new session').toEqual(['Alma', 'Bert', 'Cleo', 'Dana'])
    expect(store.folders.find((folder) => folder.path === 'Contacts')?.count).toBe(4)
    expect(requests().filter((request) => request.startsWith('<folderOpen'))).toHaveLength(1)

    const cleo = store.contacts.find((contact) => contact.name === 'Cleo')!
    const alma = store.contacts.find((contact) => contact.name === 'Alma')!
    await store.toggleFavorite(alma)
    await store.deleteContact(cleo.uid)
    await store.createContact({ displayName: 'Emil', firstName: 'Emil', lastName: '', emails: [], phones: [] })
    await store.updateContact(bert.uid, { displayName: 'Bert Brandt' })
    expect(store.error).toBeNull()
    expect(stored()).toEqual(['Alma', 'Bert Brandt', 'Dana', 'Emil'])
    expect(sim.mailbox(USER, 'Contacts')!.messages.find((message) => message.subject === 'Alma')!.flags).toContain('Flagged')

    // Another client adds a card: only the new session's report reaches the list.
    sim.addMessages(USER, 'Contacts', [card('Fynn')])
    deliver(first, '<folderReport folder="Contacts-MM-1" mode="notify"/>')
    deliver(second, '<folderReport folder="Contacts-MM-1" mode="notify"/>')
    await until(() => store.contacts.some((contact) => contact.name === 'Fynn'))
    expect(names(store)).toEqual(['Alma', 'Bert Brandt', 'Dana', 'Emil', 'Fynn'])
  })
})
