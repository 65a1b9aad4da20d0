import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { NativeShellTransport } from './nativeShellTransport'

let transport: NativeShellTransport
let fetchMock: ReturnType<typeof vi.fn>

beforeEach(() => {
  transport = new NativeShellTransport()
  transport.configure({ baseUrl: 'https://mail.example.test/' })
  fetchMock = vi.fn()
  vi.stubGlobal('fetch', fetchMock)
})

afterEach(() => removeNativeBridge())

describe('the desktop program transport', () => {
  it.each([
    ['WebKitGTK', 'Load failed', true],
    ['Chromium', 'Failed to fetch', true],
    ['Firefox', 'NetworkError when attempting to fetch resource.', true],
    ['a certificate error', 'net::ERR_CERT_AUTHORITY_INVALID', true],
    ['an SSL handshake', 'SSL handshake failed', true],
    ['an abort', 'The operation was aborted.', false],
    ['something else', 'Unexpected token', false],
  ])('treats a failure from %s (%s) as a TLS or network error: %s', (_, message, expected) => {
    expect(transport.isTlsError(new TypeError(message))).toBe(expected)
  })

  it('switches to the proxy at the first failing fetch and stays there', async () => {
    const invoke = installNativeBridge({ proxy_fetch: () => '<TARNEL><response/></TARNEL>' })
    fetchMock.mockRejectedValueOnce(new TypeError('Load failed'))
    const first = await transport.request({ method: 'POST', path: 'Session/s1/sync', body: '<TARNEL/>', contentType: 'text/xml' })
    expect(first).toMatchObject({ ok: true, status: 200, proxied: true })
    expect(await first.text()).toBe('<TARNEL><response/></TARNEL>')
    expect(invoke).toHaveBeenCalledWith('proxy_fetch', {
      url: 'https://mail.example.test/Session/s1/sync',
      method: 'POST',
      body: '<TARNEL/>',
      contentType: 'text/xml',
      cookie: null,
    })
    await transport.request({ method: 'GET', path: '/x' })
    expect(fetchMock).toHaveBeenCalledTimes(1)
    expect(invoke).toHaveBeenLastCalledWith('proxy_fetch', {
      url: 'https://mail.example.test/x',
      method: 'GET',
      body: null,
      contentType: null,
      cookie: null,
    })
    expect(transport.isProxyMode()).toBe(true)
  })

  it('stays direct on an HTTP error status and on an abort', async () => {
    installNativeBridge({})
    fetchMock.mockResolvedValueOnce(new Response('oops', { status: 500 }))
    const answer = await transport.request({ method: 'GET', path: '/x' })
    expect(answer.status).toBe(500)
    fetchMock.mockRejectedValueOnce(new DOMException('The operation was aborted.', 'AbortError'))
    await expect(transport.request({ method: 'GET', path: '/x' })).rejects.toThrow('aborted')
    expect(transport.isProxyMode()).toBe(false)
  })

  it('reports a failing proxy command as status 500 with the error in JSON', async () => {
    installNativeBridge({
      proxy_fetch: () => {
        throw 'error sending request for url (https://mail.example.test/x)'
      },
    })
    transport.setProxyMode(true)
    const answer = await transport.request({ method: 'GET', path: '/x' })
    expect(answer).toMatchObject({ ok: false, status: 500, proxied: true })
    expect(JSON.parse(await answer.text())).toEqual({ error: 'error sending request for url (https://mail.example.test/x)' })
    expect(await answer.bytes()).toHaveLength(0)
  })

  it('unwraps a command failure that reaches the page as an Error object', async () => {
    installNativeBridge({
      proxy_fetch: () => {
        throw new Error('connection refused')
      },
    })
    transport.setProxyMode(true)
    expect(JSON.parse(await (await transport.request({ method: 'GET', path: '/x' })).text())).toEqual({ error: 'connection refused' })
  })

  it('downloads bytes through the Base64 proxy, carrying the cookie only when set', async () => {
    const invoke = installNativeBridge({ proxy_fetch_base64: () => btoa('\x00\x01hi') })
    fetchMock.mockRejectedValueOnce(new TypeError('Load failed'))
    expect(Array.from(await transport.getBytes('/file'))).toEqual([0, 1, 104, 105])
    expect(invoke).toHaveBeenCalledWith('proxy_fetch_base64', { url: 'https://mail.example.test/file' })
    transport.setCookie('c=1')
    await transport.getBytes('https://files.example.test/f')
    expect(invoke).toHaveBeenLastCalledWith('proxy_fetch_base64', { url: 'https://files.example.test/f', cookie: 'c=1' })
  })
})
