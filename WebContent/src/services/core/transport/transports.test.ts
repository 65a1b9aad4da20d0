import { afterEach, describe, expect, it, vi } from 'vitest'
import { DesktopProxyTransport } from './desktopProxyTransport'
import { FetchTransport } from './fetchTransport'
import { NativeShellTransport } from './nativeShellTransport'
import { forgetTransports, getDesktopTransport, getTransport } from '.'

afterEach(() => {
  forgetTransports()
  delete window.__TERVALO__
  delete window.tervaloBridge
})

describe('configuring and addressing', () => {
  it('drops one trailing slash, empties a missing session id and builds URLs either way', () => {
    const transport = new FetchTransport()
    transport.configure({ baseUrl: 'https://h.test/', sessionId: 's1' })
    transport.configure({ baseUrl: 'https://h.test/' })
    expect(transport.getBaseUrl()).toBe('https://h.test')
    expect(transport.getSessionId()).toBe('')
    expect(transport.buildUrl('a/b')).toBe('https://h.test/a/b')
    expect(transport.buildUrl('/a/b')).toBe('https://h.test/a/b')
    expect(transport.buildUrl('https://other.test/x')).toBe('https://other.test/x')
    expect(transport.getDownloadUrl('/f')).toBe('https://h.test/f')
  })

  it('refuses to post a document without a session', async () => {
    await expect(new FetchTransport().postXML('<TARNEL/>')).rejects.toThrow('Session not configured')
  })

  it('sends a body with its content type and nothing else', async () => {
    const fetchMock = vi.fn(async () => new Response('ok'))
    vi.stubGlobal('fetch', fetchMock)
    const transport = new FetchTransport()
    transport.configure({ baseUrl: 'https://h.test', sessionId: 's1' })
    await transport.postXML('<TARNEL/>')
    await transport.get('/p')
    expect(fetchMock.mock.calls).toEqual([
      ['https://h.test/Session/s1/sync', { method: 'POST', signal: undefined, body: '<TARNEL/>', headers: { 'Content-Type': 'text/xml' } }],
      ['https://h.test/p', { method: 'GET', signal: undefined }],
    ])
  })
})

describe('choosing the transport', () => {
  it('picks by host at the first use and keeps the choice until forgotten', () => {
    expect(getTransport()).toBeInstanceOf(FetchTransport)
    window.__TERVALO__ = { invoke: vi.fn(), transformCallback: vi.fn() }
    expect(getTransport()).not.toBeInstanceOf(NativeShellTransport)
    forgetTransports()
    expect(getTransport()).toBeInstanceOf(NativeShellTransport)
    delete window.__TERVALO__
    forgetTransports()
    window.tervaloBridge = { isReady: true }
    expect(getTransport()).toBeInstanceOf(DesktopProxyTransport)
    expect(getDesktopTransport()).toBe(getTransport())
  })
})

describe('the other desktop host', () => {
  function withBridge(bridge: NonNullable<Window['tervaloBridge']>) {
    window.tervaloBridge = { isReady: true, ...bridge }
    const transport = new DesktopProxyTransport()
    transport.configure({ baseUrl: 'https://h.test', sessionId: 's1' })
    return transport
  }

  it('addresses downloads inside the session', () => {
    const transport = withBridge({})
    expect(transport.getDownloadUrl('/files/a.pdf')).toBe('https://h.test/Session/s1/files/a.pdf')
  })

  it('refuses requests until the host took the session', async () => {
    const transport = withBridge({ initSession: async () => true, httpGet: async () => '{"error":"denied"}' })
    await expect(transport.request({ method: 'GET', path: '/x' })).rejects.toThrow('Desktop transport not initialized')
    expect(await transport.initializeProxy('cookie')).toBe(true)
    const answer = await transport.request({ method: 'GET', path: '/x' })
    expect(answer).toMatchObject({ ok: false, status: 500 })
  })

  it('rejects a download answered with an error and decodes a Base64 one', async () => {
    const transport = withBridge({ downloadFileBase64: async (path: string) => (path === '/bad' ? '{"error":"not found"}' : btoa('ok')) })
    await expect(transport.getBytes('/bad')).rejects.toThrow('not found')
    expect(new TextDecoder().decode(await transport.getBytes('/good'))).toBe('ok')
  })

  it('falls back to the bridge for login and says so when neither object can', async () => {
    const transport = withBridge({ httpGet: async (url: string) => `answer of ${url}` })
    expect(await transport.loginRequest('https://h.test/TARNELLogin/?x=1')).toBe('answer of https://h.test/TARNELLogin/?x=1')
    delete window.tervaloBridge
    await expect(transport.loginRequest('u')).rejects.toThrow('No proxy available for login')
  })
})
