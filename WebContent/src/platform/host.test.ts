import { afterEach, describe, expect, it, vi } from 'vitest'
import { getDesktopProxy, getServerOrigin, invokeNative, isDesktopBridgeReady, isDesktopHost, isNativeShellHost } from './host'

type Flags = Window & { chrome?: unknown }

afterEach(() => {
  delete window.__TERVALO__
  delete window.tervaloBridge
  delete window.TERVALO_DESKTOP
  delete window.isDesktopApp
  delete (window as Flags).chrome
  localStorage.clear()
})

const proxy = { HttpGetSync: () => '' }
const withHostObject = () => ((window as Flags).chrome = { webview: { hostObjects: { sync: { tervaloProxy: proxy } } } })
const nativeBridge = () => (window.__TERVALO__ = { invoke: vi.fn(async () => 'answer'), transformCallback: vi.fn() })

describe('telling the hosts apart', () => {
  it.each([
    ['a plain browser', () => {}, false],
    ['the desktop program', nativeBridge, true],
    ['a page that says so with the boolean true', () => (window.TERVALO_DESKTOP = true), true],
    ['a page that says so with the text "true"', () => (window.TERVALO_DESKTOP = 'true'), false],
    ['the other flag set to 1', () => (window.isDesktopApp = 1), false],
    ['the other flag set to true', () => (window.isDesktopApp = true), true],
  ])('%s is a desktop host: %s', (_, setUp, expected) => {
    setUp()
    expect(isDesktopHost()).toBe(expected)
  })

  it('sees a bridge as ready only once its flag is set', () => {
    window.tervaloBridge = { isReady: false }
    expect(isDesktopBridgeReady()).toBe(false)
    window.tervaloBridge.isReady = true
    expect(isDesktopBridgeReady()).toBe(true)
  })

  it('hands out the host object only in the other desktop host', () => {
    withHostObject()
    expect(getDesktopProxy()).toBeNull()
    window.TERVALO_DESKTOP = true
    expect(getDesktopProxy()).toBe(proxy)
    nativeBridge()
    expect(getDesktopProxy()).toBeNull()
  })

  it('names the server of the last login only in the desktop program', () => {
    localStorage.setItem('tarnel_server', 'https://mail.example.test/')
    expect(getServerOrigin()).toBe(window.location.origin)
    nativeBridge()
    expect(getServerOrigin()).toBe('https://mail.example.test/')
    localStorage.setItem('tarnel_server', '')
    expect(getServerOrigin()).toBe(window.location.origin)
  })
})

describe('native commands', () => {
  it('rejects outside the desktop program', async () => {
    expect(isNativeShellHost()).toBe(false)
    await expect(invokeNative('get_credential', { key: 'k' })).rejects.toThrow(/only available in the tervalo desktop program/)
  })

  it("passes the command's answer and its error text through", async () => {
    const bridge = nativeBridge()
    expect(await invokeNative('open_url', { url: 'https://x.test' })).toBe('answer')
    expect(bridge.invoke).toHaveBeenCalledWith('open_url', { url: 'https://x.test' })
    bridge.invoke.mockRejectedValueOnce('account not found')
    await expect(invokeNative('imap_list_mailboxes', {})).rejects.toBe('account not found')
    bridge.invoke.mockRejectedValueOnce(new Error('IMAP login: bad credentials'))
    await expect(invokeNative('imap_list_mailboxes', {})).rejects.toBe('IMAP login: bad credentials')
  })
})
