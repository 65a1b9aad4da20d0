import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { engineForTests } from '../../testing/engine'
import { probeServerCapabilities, getServerCapabilities, clearServerCapabilities } from './capabilities'
import type { Engine } from './engine/engine'
import { clearPrefsCache, readPrefs } from './prefs'
import { initTARNELClient, type TARNELClient } from './tarnel'

const engine = vi.hoisted(() => ({ current: null as unknown }))
vi.mock('./engine/engine', async (original) => ({ ...(await original<typeof import('./engine/engine')>()), getEngine: () => engine.current }))

let client: TARNELClient
let installed: Set<string>
let zoomPrefs: Record<string, string>
let retrieveCalls: string[]

beforeAll(async () => {
  engine.current = await engineForTests({
    processPrefsResponse: () => JSON.stringify({ prefs: zoomPrefs, mailboxesSort: {} }),
    processHttpCallResponse: () => JSON.stringify({ responseCode: 200, responseText: 'OK', body: '' }),
  } as Partial<Engine>)
})

beforeEach(() => {
  vi.useFakeTimers()
  client = initTARNELClient({ baseUrl: 'https://mail.example.test' })
  installed = new Set()
  zoomPrefs = {}
  retrieveCalls = []
  client.request = (async (name: string, args: Record<string, unknown> = {}) => {
    if (name === 'prefsRead') {
      const children = Object.entries(zoomPrefs).map(([key, value]) => ({ _tagName: key, _text: value }))
      return { id: 'req_1', data: [{ _tagName: 'prefs', id: 'req_1', _children: children }] }
    }
    if (name === 'retrieveURL') {
      retrieveCalls.push(String(args.url))
      return { id: 'req_2', data: [{ _tagName: 'retrievedURL', id: 'req_2', responseCode: '200', responseText: 'OK' }] }
    }
    if (name !== 'taskStart' || !installed.has(String(args.programName))) throw new Error('Program not found')
    if (args.programName === 'multimailboxsearch') {
      expect(args.body).toBe(
        '<param>{&quot;sessionid&quot;:&quot;&quot;,&quot;setName&quot;:&quot;__probe__&quot;,&quot;query&quot;:{&quot;filter&quot;:&quot;__probe__&quot;,&quot;filterField&quot;:&quot;&quot;,&quot;mailbox&quot;:[&quot;INBOX&quot;],&quot;msgFields&quot;:[&quot;Subject&quot;]}}</param>',
      )
      setTimeout(() => client.dispatchAsync({ _tagName: 'taskEvent', taskID: '99' }), 10)
    }
    return { id: 'req_3', data: [] }
  }) as TARNELClient['request']
})

afterEach(() => {
  clearServerCapabilities()
  clearPrefsCache()
  vi.useRealTimers()
})

describe('probing the server', () => {
  it('knows nothing before a probe', () => {
    expect(getServerCapabilities()).toEqual({ emailIndex: null, fileIndex: null, sharingDb: null, zoom: null })
  })

  it('finds the installed programs; a task event from any task confirms the search', async () => {
    installed = new Set(['multimailboxsearch', 'filesindex'])
    const probe = probeServerCapabilities()
    await vi.advanceTimersByTimeAsync(10)
    expect(await probe).toEqual({ emailIndex: true, fileIndex: true, sharingDb: false, zoom: false })
    expect(retrieveCalls).toEqual([])
    const copy = getServerCapabilities()
    copy.zoom = true
    expect(getServerCapabilities().zoom).toBe(false)
  })

  it('gives the search up after six seconds without a task event', async () => {
    installed = new Set(['multimailboxsearch'])
    client.onAsync = (() => () => {}) as TARNELClient['onAsync']
    const probe = probeServerCapabilities()
    await vi.advanceTimersByTimeAsync(5999)
    let settled = false
    void probe.then(() => (settled = true))
    await vi.advanceTimersByTimeAsync(0)
    expect(settled).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect((await probe).emailIndex).toBe(false)
  })

  it('asks the meeting service only when it is switched on for an account', async () => {
    zoomPrefs = { ZelqZoomEnabled: 'YES', ZelqZoomAccountId: 'acct' }
    await readPrefs()
    expect((await probeServerCapabilities()).zoom).toBe(true)
    expect(retrieveCalls).toEqual(['http://127.0.0.1:5001'])
  })
})
