// Which host the page runs in, and the door to the native commands.
//
// Three hosts serve this application: the tervalo desktop program (it injects
// `window.__TERVALO__` before any page script runs), the other desktop host
// (a WebView2 program offering `tervaloProxy` and `tervaloBridge`), and a plain
// browser. Every test is evaluated afresh at each call, so objects a host adds
// later are seen by the next call.

import { storageGet } from '../services/core/browserStorage'

/** The page-side bridge object of the tervalo desktop program. */
export interface NativeBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>
  transformCallback(fn: (payload: unknown) => unknown, once?: boolean): number
}

/** The other desktop host's asynchronous bridge object. */
export interface DesktopBridge {
  isReady?: unknown
  initSession?(baseUrl: string, sessionId: string, cookie: string): Promise<boolean>
  httpGet?(path: string): Promise<string>
  httpPost?(path: string, body: string, contentType?: string): Promise<string>
  executeTARNEL?(xml: string): Promise<string>
  pollAsync?(ackSeq: number, maxWait: number): Promise<string>
  downloadFileBase64?(path: string): Promise<string>
}

/** The other desktop host's synchronous host object. */
export interface DesktopProxy {
  Initialize?(baseUrl: string, sessionId: string, cookie: string): unknown
  HttpGetDirect?(url: string): string
  HttpGetSync?(path: string): string
  HttpPostSync?(path: string, body: string, contentType: string): string
  ExecuteTARNELSync?(xml: string): string
  PollAsyncSync?(ackSeq: number, maxWait: number): string
  DownloadFileBase64?(path: string): string
  ProtectData?(text: string): string
  UnprotectData?(text: string): string
}

declare global {
  interface Window {
    __TERVALO__?: NativeBridge
    tervaloBridge?: DesktopBridge
    TERVALO_DESKTOP?: unknown
    isDesktopApp?: unknown
  }
}

/** Host name under which the other desktop host serves this application. */
export const DESKTOP_VIRTUAL_HOST = 'tervalo.desktop'

/** Local-storage key of the server URL of the last successful login. */
export const SERVER_STORAGE_KEY = 'tarnel_server'

function nativeBridge(): NativeBridge | undefined {
  return window.__TERVALO__ || undefined
}

export function isNativeShellHost(): boolean {
  return Boolean(window.__TERVALO__)
}

export function isDesktopBridgeReady(): boolean {
  const bridge = window.tervaloBridge
  return Boolean(bridge && bridge.isReady)
}

export function isDesktopHost(): boolean {
  if (isNativeShellHost()) return true
  if (window.location.hostname === DESKTOP_VIRTUAL_HOST) return true
  if (window.TERVALO_DESKTOP === true) return true
  return window.isDesktopApp === true
}

function readStoredServer(): string {
  return storageGet(SERVER_STORAGE_KEY) ?? ''
}

export function getServerOrigin(): string {
  if (isNativeShellHost()) {
    const stored = readStoredServer()
    if (stored) return stored
  }
  return window.location.origin
}

/** The host object under `chrome.webview.hostObjects.sync`, whatever the host. */
export function hostObjectProxy(): DesktopProxy | null {
  try {
    const w = window as unknown as {
      chrome?: { webview?: { hostObjects?: { sync?: { tervaloProxy?: DesktopProxy } } } }
    }
    return w.chrome?.webview?.hostObjects?.sync?.tervaloProxy || null
  } catch {
    return null
  }
}

export function getDesktopProxy(): DesktopProxy | null {
  if (!isDesktopHost()) return null
  if (isNativeShellHost()) return null
  return hostObjectProxy()
}

/**
 * Says in the program's log that a view is ready for input: whoever drives the
 * window from outside (keyboard tools, tests) cannot see the page.
 */
export function announceReady(what: string): void {
  if (isNativeShellHost()) logInfo(what + ' ready')
}

/**
 * Says in the program's log once the frame being prepared now has been painted
 * (the task after that frame's animation callbacks): the start-up benchmark
 * times what the user sees by it.
 */
export function announcePainted(what: string): void {
  if (isNativeShellHost()) requestAnimationFrame(() => setTimeout(() => logInfo(what + ' painted'), 0))
}

function logInfo(msg: string): void {
  invokeNative('js_log', { level: 'INFO', msg }).catch(() => undefined)
}

/**
 * Runs a native command. Resolves with its JSON answer and rejects with the
 * command's error text. The host's script-message reply can surface as an
 * Error object on some WebKit builds; callers compare and embed the text, so
 * it is unwrapped here.
 */
export function invokeNative<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = nativeBridge()
  if (!bridge) {
    return Promise.reject(new Error(`Native command ${cmd} is only available in the tervalo desktop program`))
  }
  return bridge.invoke(cmd, args).then(
    (value) => value as T,
    (failure: unknown) => {
      throw failure instanceof Error ? failure.message : failure
    },
  )
}
