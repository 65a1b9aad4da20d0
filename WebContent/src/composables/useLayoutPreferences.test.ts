import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../testing/nativeBridge'
import { pointPageAt, useSimulator } from '../testing/simulator'
import type { RequestResult, TARNELClient, TARNELElement } from '../services/core/tarnel'

type Module = typeof import('./useLayoutPreferences')

// The module asks once, when loaded, which host it runs in; each test loads it afresh.
async function load(): Promise<Module> {
  vi.resetModules()
  return import('./useLayoutPreferences')
}

function prefsAnswer(children: TARNELElement[]): RequestResult {
  return { id: 'req_1', data: [{ _tagName: 'prefs', _children: children }] }
}

describe('the layout preferences against a scripted client', () => {
  let request: ReturnType<typeof vi.fn>

  async function withClient(): Promise<Module> {
    const module = await load()
    const tarnel = await import('../services/core/tarnel')
    const client: TARNELClient = tarnel.initTARNELClient({ baseUrl: 'https://mail.example.test' })
    request = vi.fn(async () => ({ id: 'req_1', data: [] }))
    client.request = request as unknown as TARNELClient['request']
    return module
  }

  beforeEach(() => vi.useFakeTimers())
  afterEach(() => {
    vi.useRealTimers()
    removeNativeBridge()
  })

  const stores = () => request.mock.calls.filter(([name]) => name === 'prefsStore')

  it('sends one store request 1000 ms after the last of a burst of changes', async () => {
    const { useLayoutPreferences } = await withClient()
    const { setPref, prefs } = useLayoutPreferences()
    for (const width of [200, 210, 220, 230, 240]) {
      setPref('sidebarWidth', width)
      await vi.advanceTimersByTimeAsync(900)
    }
    expect(stores()).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(100)
    expect(stores()).toHaveLength(1)
    expect(stores()[0]![1]).toEqual({ body: '<Tervalo>' + JSON.stringify(prefs).replace(/"/g, '&quot;') + '</Tervalo>' })
  })

  it('changes the record without sending anything when asked not to save', async () => {
    const { useLayoutPreferences } = await withClient()
    const { setPref, prefs } = useLayoutPreferences()
    setPref('theme', 'dark', false)
    await vi.advanceTimersByTimeAsync(5000)
    expect(prefs.theme).toBe('dark')
    expect(request).not.toHaveBeenCalled()
  })

  it('sends a save asked for while one runs once that one has finished, with the latest record', async () => {
    const { useLayoutPreferences } = await withClient()
    let finishFirst = () => {}
    request.mockImplementationOnce(() => new Promise((done) => (finishFirst = () => done({ id: 'req_1', data: [] }))))
    const { setPref, savePreferences, saving } = useLayoutPreferences()
    setPref('theme', 'light', false)
    const first = savePreferences()
    expect(saving.value).toBe(true)
    setPref('theme', 'dark', false)
    await savePreferences()
    expect(stores()).toHaveLength(1)
    finishFirst()
    await first
    expect(stores()).toHaveLength(2)
    expect(stores()[1]![1].body).toContain('&quot;theme&quot;:&quot;dark&quot;')
    expect(saving.value).toBe(false)
  })

  it('clears the saving flag when the store request fails', async () => {
    const { useLayoutPreferences } = await withClient()
    request.mockRejectedValueOnce(new Error('Not connected'))
    const { savePreferences, saving } = useLayoutPreferences()
    await savePreferences()
    expect(saving.value).toBe(false)
  })

  it.each([
    ['a stored text with only the theme', '{"theme":"dark","zoom":2}', { theme: 'dark', sidebarWidth: 192, markReadDelay: 1000, zoom: 2 }],
    ['a stored text that is not JSON', '{theme', { theme: 'light', sidebarWidth: 250 }],
    ['no stored text', null, { theme: 'light', sidebarWidth: 250 }],
  ])('loads %s', async (_, text, expected) => {
    const { useLayoutPreferences } = await withClient()
    const children: TARNELElement[] = [
      { _tagName: 'Tervalo', _text: '' },
      { _tagName: 'TervaloDesktop', _text: '{"theme":"system"}' },
    ]
    if (text !== null) children.push({ _tagName: 'Tervalo', _text: text })
    request.mockResolvedValueOnce(prefsAnswer(children))
    const { setPref, loadPreferences, loaded, prefs } = useLayoutPreferences()
    setPref('theme', 'light', false)
    setPref('sidebarWidth', 250, false)
    await expect(loadPreferences()).resolves.toBe(prefs)
    expect(prefs).toMatchObject(expected)
    expect(loaded.value).toBe(true)
  })

  it('still counts as loaded when the server cannot be read', async () => {
    const { useLayoutPreferences } = await withClient()
    request.mockRejectedValueOnce(new Error('Not connected'))
    const { loadPreferences, loaded, prefs } = useLayoutPreferences()
    await loadPreferences()
    expect(loaded.value).toBe(true)
    expect(prefs.theme).toBe('system')
  })

  it('reads and writes its own element in the desktop program', async () => {
    installNativeBridge()
    const { useLayoutPreferences, LAYOUT_PREF_NAME } = await withClient()
    expect(LAYOUT_PREF_NAME).toBe('TervaloDesktop')
    request.mockResolvedValueOnce(
      prefsAnswer([
        { _tagName: 'Tervalo', _text: '{"theme":"light"}' },
        { _tagName: 'TervaloDesktop', _text: '{"theme":"dark"}' },
      ]),
    )
    const { loadPreferences, savePreferences, prefs } = useLayoutPreferences()
    await loadPreferences()
    expect(prefs.theme).toBe('dark')
    await savePreferences()
    expect(stores()[0]![1].body).toMatch(/^<TervaloDesktop>\{.*\}<\/TervaloDesktop>$/)
  })
})

describe('the layout preferences against the server', () => {
  const sim = useSimulator()
  let client: TARNELClient | null = null

  afterEach(async () => {
    await client?.logout()
    client = null
  })

  it('keeps a value holding markup intact through the server', async () => {
    pointPageAt(sim.url)
    sim.addUser({ userName: 'anna', password: 'pw' })
    const { useLayoutPreferences } = await load()
    const tarnel = await import('../services/core/tarnel')
    client = tarnel.initTARNELClient({ baseUrl: sim.url })
    await client.login('anna', 'pw')
    const { setPref, savePreferences, loadPreferences, prefs } = useLayoutPreferences()
    setPref('note', '</Tervalo><Tervalo>{"theme":"dark"} & more', false)
    await savePreferences()
    setPref('note', 'changed in memory', false)
    await loadPreferences()
    expect(prefs.note).toBe('</Tervalo><Tervalo>{"theme":"dark"} & more')
    expect(prefs.theme).toBe('system')
  })
})
