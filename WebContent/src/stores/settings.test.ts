// The settings store against the simulated server, with the real engine reading the preferences.
import { createPinia, setActivePinia } from 'pinia'
import { toRaw, watch } from 'vue'
import { beforeEach, describe, expect, it } from 'vitest'
import { getPrefs, getSignatures, readPrefs } from '../services/core/prefs'
import { runResets } from '../services/core/resetRegistry'
import { USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { useSettingsStore } from './settings'

const { sim, signIn, requests } = useSignedInSimulator()
let store: ReturnType<typeof useSettingsStore>

const ACCOUNT = {
  prefs: { RealName: 'Anna', Language: 'en', VadsSignatures: '[{"name":"Work","text":"<b>A</b>"}]' },
  rules: [{ name: 'Spam', priority: 9, comment: 'junk' }, { name: 'Later' }],
  accountAcl: [{ pattern: 'bob@example.test', rights: 'lr' }],
}

beforeEach(() => {
  setActivePinia(createPinia())
  store = useSettingsStore()
})

async function loaded(spec: Record<string, unknown> = ACCOUNT): Promise<void> {
  await signIn(spec)
  await store.loadSettings()
  sim.clearLog()
}

/** What the server holds now, as the next login would read it. */
async function storedPrefs(): Promise<Record<string, unknown>> {
  return { ...(await readPrefs()) }
}

describe('loading the settings', () => {
  it('reads preferences, signatures, rules and the access list, sharing the cached preference record', async () => {
    await signIn(ACCOUNT)
    await store.loadSettings()

    expect(requests()).toEqual(['<prefsRead/>', '<ruleList type="mailIn"/>', '<accountACLList/>'])
    expect(toRaw(store.prefs)).toBe(getPrefs())
    expect(store.prefs).toMatchObject({ RealName: 'Anna', SentBox: 'Sent Items' })
    expect(store.signatures).toEqual([{ name: 'Work', text: '<b>A</b>' }])
    expect(store.rules).toEqual([
      { name: 'Spam', type: 'mailIn', priority: 9, comment: 'junk', conditions: [], actions: [] },
      { name: 'Later', type: 'mailIn', priority: 5, comment: '', conditions: [], actions: [] },
    ])
    expect(store.acl).toEqual([{ pattern: 'bob@example.test', rights: 'lr' }])
    expect(store.loading).toBe(false)
    expect(store.error).toBeNull()

    store.updatePref('RealName', 'Anna B')
    expect(getPrefs().RealName).toBe('Anna B')
  })

  it.each([['not json'], ['{"name":"x"}']])('reads no signatures from the list %j', async (list) => {
    await loaded({ prefs: { VadsSignatures: list } })
    expect(store.signatures).toEqual([])
  })

  it("keeps the old rules and access list when their reads fail, and reports a failed preference read with the server's text", async () => {
    await loaded()
    sim.configure({
      requestFaults: [
        { request: 'ruleList', errorText: 'Rules are off' },
        { request: 'accountACLList', errorText: 'No list' },
      ],
    })
    store.updatePref('Language', 'de')
    await store.loadSettings()
    expect(store.error).toBeNull()
    expect(store.rules.map((rule) => rule.name)).toEqual(['Spam', 'Later'])
    expect(store.acl).toHaveLength(1)
    expect(store.hasChanges).toBe(false)

    sim.configure({ requestFaults: [{ request: 'prefsRead', errorText: 'Server is busy' }] })
    await store.loadSettings()
    expect(store.error).toBe('Server is busy')
    expect(store.loading).toBe(false)
  })
})

describe('writing changed preferences', () => {
  it('sends exactly the changed keys in one request, in the order of their first change', async () => {
    await loaded()
    store.updatePref('RealName', 'First')
    store.updatePref('Language', 'de')
    store.updatePref('RealName', 'A <b> & "c"')
    expect(store.changedFields).toEqual(new Set(['RealName', 'Language']))

    expect(await store.savePrefs()).toBe(true)
    expect(requests()).toEqual(['<prefsStore><RealName>A &lt;b&gt; &amp; &quot;c&quot;</RealName><Language>de</Language></prefsStore>'])
    expect(store.hasChanges).toBe(false)
    expect(await storedPrefs()).toMatchObject({ RealName: 'A <b> & "c"', Language: 'de' })
  })

  it('sends a cleared preference as its empty element, and a marked structured one as it was read', async () => {
    const books = '<DirectoryBooks><subKey key="Staff">ou=staff</subKey></DirectoryBooks>'
    await loaded({ prefs: { RealName: 'Anna', DirectoryBooks: books } })
    store.updatePref('RealName', '')
    store.markChanged('DirectoryBooks')
    await store.savePrefs()

    expect(requests()).toEqual(['<prefsStore><RealName/>' + books + '</prefsStore>'])
    expect(await storedPrefs()).toMatchObject({ RealName: '' })
  })

  it('sends nothing when nothing changed or nothing is loaded, and takes no change before the load', async () => {
    await signIn(ACCOUNT)
    store.updatePref('RealName', 'Early')
    expect(store.hasChanges).toBe(false)
    expect(await store.savePrefs()).toBe(true)

    await store.loadSettings()
    sim.clearLog()
    expect(await store.savePrefs()).toBe(true)
    expect(requests()).toEqual([])
    expect(store.prefs?.RealName).toBe('Anna')
  })

  it('keeps a change made while the rules and the access list still load, and writes it', async () => {
    await signIn(ACCOUNT)
    // The page shows the preferences as soon as they are read: the user types at that moment.
    const typing = watch(
      () => store.prefs,
      () => store.updatePref('RealName', 'Typed early'),
      { flush: 'sync' },
    )
    await store.loadSettings()
    typing()
    expect(store.changedFields).toEqual(new Set(['RealName']))

    sim.clearLog()
    expect(await store.savePrefs()).toBe(true)
    expect(requests()).toEqual(['<prefsStore><RealName>Typed early</RealName></prefsStore>'])
  })

  it('takes no preference name that could change the request', async () => {
    await loaded()
    store.updatePref('RealName></RealName><Password', 'x')
    store.markChanged('a b')
    expect(store.hasChanges).toBe(false)
    expect(store.prefs?.['RealName></RealName><Password']).toBeUndefined()
  })

  it("keeps the changes marked after a failed write and reports the server's text", async () => {
    await loaded()
    store.updatePref('Language', 'de')
    sim.configure({ requestFaults: [{ request: 'prefsStore', errorText: 'Quota exceeded' }] })

    expect(await store.savePrefs()).toBe(false)
    expect(store.error).toBe('Quota exceeded')
    expect(store.hasChanges).toBe(true)
    expect(store.saving).toBe(false)
    expect(await store.savePrefs()).toBe(true)
    expect(store.error).toBeNull()
    expect(await storedPrefs()).toMatchObject({ Language: 'de' })
  })

  it('keeps a key marked that changed again while its write was under way', async () => {
    await loaded()
    store.updatePref('Language', 'de')
    store.updatePref('RealName', 'B')
    const saving = store.savePrefs()
    store.updatePref('Language', 'fr')
    expect(await saving).toBe(true)

    expect([...store.changedFields]).toEqual(['Language'])
    await store.savePrefs()
    expect(requests().at(-1)).toBe('<prefsStore><Language>fr</Language></prefsStore>')
  })
})

describe('signatures', () => {
  it('writes the whole list as escaped JSON and shows it to the composer at once', async () => {
    await loaded({ prefs: {} })
    const list = [{ name: 'R&D', text: '<p>Best</p>' }]
    expect(await store.saveSignatures(list)).toBe(true)

    expect(requests()).toEqual([
      '<prefsStore><VadsSignatures>[{&quot;name&quot;:&quot;R&amp;D&quot;,&quot;text&quot;:&quot;&lt;p&gt;Best&lt;/p&gt;&quot;}]</VadsSignatures></prefsStore>',
    ])
    expect(store.signatures).toEqual(list)
    expect(getSignatures()).toEqual(list)
    expect((await storedPrefs()).VadsSignatures).toBe(JSON.stringify(list))
  })

  it('keeps the old list when the write fails', async () => {
    await loaded()
    sim.configure({ requestFaults: [{ request: 'prefsStore', errorText: 'Read-only account' }] })
    expect(await store.saveSignatures([])).toBe(false)
    expect(store.error).toBe('Read-only account')
    expect(store.signatures).toEqual([{ name: 'Work', text: '<b>A</b>' }])
  })
})

describe('changing the password', () => {
  it('changes it on the server, passing both passwords as written', async () => {
    await loaded()
    expect(await store.changePassword('pw', 'n"e&w<')).toEqual({ success: true })
    expect(sim.hasPassword(USER, 'n"e&w<')).toBe(true)
  })

  it("answers the server's refusal", async () => {
    await loaded()
    expect(await store.changePassword('wrong', 'new')).toEqual({ success: false, error: 'Incorrect old password' })
    expect(sim.hasPassword(USER, 'pw')).toBe(true)
  })
})

describe('logout', () => {
  it('puts the store back to its start', async () => {
    await loaded()
    store.updatePref('Language', 'de')
    await runResets()
    expect(store.$state).toMatchObject({ prefs: null, signatures: [], rules: [], acl: [], loading: false, saving: false, error: null })
    expect(store.hasChanges).toBe(false)
  })
})
