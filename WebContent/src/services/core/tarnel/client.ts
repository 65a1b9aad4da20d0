// The web application's one client of the groupware server's XML protocol:
// requests posted to the session, the login with its second factor, session
// resume, the long poll for unsolicited updates, and logout.
import { invokeNative, isDesktopBridgeReady, isNativeShellHost } from '../../../platform/host'
import { markSessionExpired } from '../sessionState'
import { configureTransport, forgetTransports, getDesktopTransport, getTransport } from '../transport'
import type { TransportResponse } from '../transport'
import { isTarnelDocument, parseAnswer, RequestRefusedError } from './answer'
import { buildRequest, formRequestBody, type BodyDescription, type RequestArgs, type RequestBody } from './framing'
import {
  checkX2AuthCompleteAnswer,
  parseLoginAnswer,
  parseX2AuthStartAnswer,
  type SessionRecord,
  type X2AuthMethod,
  type X2AuthStartResult,
} from './loginAnswer'
import { childElements, elementToObject, parseXmlDocument, xmlEscape, type TARNELElement } from './xml'
import { storageGet, storageRemove, storageSet } from '../browserStorage'

export type AsyncHandler = (element: TARNELElement) => void

export interface TARNELClientConfig {
  baseUrl: string
  timeout?: number
  onDisconnect?: () => void
  onAsyncMessage?: (element: TARNELElement) => void
}

export interface RequestResult {
  id: string
  data: TARNELElement[]
}

export interface TotpSecret {
  secret: string
  qrBase64: string
}

export const RESUME_USERNAME_KEY = 'tervalo-resume-username'
export const RESUME_URLID_KEY = 'tervalo-resume-urlid'
export const SESSION_COOKIE = 'BrennixWebUser'

const LOGIN_TIMEOUT_MS = 15000
const POLL_REARM_MS = 100
const POLL_RETRY_MS = 2000
const POLL_MAX_WAIT_SECONDS = 20

/** The value of the first non-empty page cookie of that name. */
export function readCookie(name: string): string {
  for (const part of document.cookie.split(';')) {
    const pieces = part.trim().split('=')
    if (pieces[0] === name && pieces[1]) return pieces[1]
  }
  return ''
}

function parseJsonObject(text: string): Record<string, unknown> | null {
  if (!text.startsWith('{')) return null
  try {
    const value: unknown = JSON.parse(text)
    return value && typeof value === 'object' ? (value as Record<string, unknown>) : null
  } catch {
    return null
  }
}

export class TARNELClient {
  static readonly MAX_ASYNC_NETWORK_FAILURES = 5

  session: SessionRecord | null = null
  x2authMethods: X2AuthMethod[] = []

  private readonly baseUrl: string
  private readonly timeout: number
  private readonly onDisconnect?: () => void
  private readonly onAsyncMessage?: (element: TARNELElement) => void

  private requestId = 0
  private asyncAckSeq = 0
  private sessionLost = false
  private asyncNetworkFailures = 0
  private skinSet = false
  private readonly asyncHandlers = new Map<string, AsyncHandler[]>()
  private asyncPollController: AbortController | null = null
  private asyncPollTimeout: ReturnType<typeof setTimeout> | null = null
  // Bumped by every stop, so an answer of a poll started before it is ignored
  // even when that poll could not be aborted (a proxied one).
  private pollGeneration = 0

  constructor(config: TARNELClientConfig) {
    this.baseUrl = config.baseUrl
    this.timeout = config.timeout ?? 30000
    this.onDisconnect = config.onDisconnect
    this.onAsyncMessage = config.onAsyncMessage
  }

  // ---- accessors -----------------------------------------------------------

  getSessionId(): string {
    return this.session?.urlID ?? ''
  }

  getUserName(): string {
    return this.session?.userName ?? ''
  }

  getBaseUrl(): string {
    return this.baseUrl
  }

  getSessionURLBase(): string {
    try {
      return new URL(this.baseUrl).origin + '/'
    } catch {
      return (this.baseUrl.endsWith('/') ? this.baseUrl.slice(0, -1) : this.baseUrl) + '/'
    }
  }

  escapeXml(text: string): string {
    return xmlEscape(text)
  }

  createFolderHandle(mailbox: string): string {
    return mailbox + '-MM-1'
  }

  formRequestBody(description: BodyDescription): RequestBody {
    return formRequestBody(description)
  }

  // ---- requests ------------------------------------------------------------

  private nextRequestNumber(): number {
    this.requestId += 1
    return this.requestId
  }

  private sessionPath(urlID: string): string {
    return '/Session/' + urlID + '/sync'
  }

  /** Ends the session because the server said it is gone; always raises. */
  private sessionGone(reason: string): never {
    this.session = null
    markSessionExpired(reason)
    this.onDisconnect?.()
    throw new Error('Session expired')
  }

  async request(name: string, args: RequestArgs = {}, onElement?: (element: TARNELElement) => void, signal?: AbortSignal): Promise<RequestResult> {
    if (!this.session) throw new Error('Not connected')
    const id = 'req_' + this.nextRequestNumber()
    const xml = buildRequest(name, { ...args, id })
    const text = isDesktopBridgeReady() ? await this.postThroughBridge(xml) : await this.postDirect(xml, signal)
    return this.readAnswer(text, id, onElement)
  }

  /**
   * Sends a request while the page is being left (closed, reloaded, navigated away): the
   * browser completes it after the page is gone, and nobody reads the answer. Through
   * another program's bridge nothing outlives the page, so nothing is sent there.
   */
  requestOnLeave(name: string, args: RequestArgs = {}): void {
    if (!this.session || isDesktopBridgeReady()) return
    const xml = buildRequest(name, { ...args, id: 'req_' + this.nextRequestNumber() })
    getTransport()
      .request({ method: 'POST', path: this.sessionPath(this.session.urlID), body: xml, contentType: 'text/xml', keepalive: true })
      .catch(() => undefined)
  }

  private async postThroughBridge(xml: string): Promise<string> {
    const text = await getTransport().postXML(xml)
    const json = parseJsonObject(text)
    if (json) {
      if (json.sessionExpired === true || json.status === 404 || json.status === 550) {
        this.sessionGone(typeof json.message === 'string' && json.message ? json.message : 'Session expired')
      }
      if (json.error) throw new Error(String(json.error))
    }
    return text
  }

  private async postDirect(xml: string, signal?: AbortSignal): Promise<string> {
    const response = await getTransport().request({
      method: 'POST',
      path: this.sessionPath(this.session!.urlID),
      body: xml,
      contentType: 'text/xml',
      signal,
    })
    if (response.status === 404 || response.status === 550) {
      this.sessionGone('Session expired (HTTP ' + response.status + ')')
    }
    const text = await response.text()
    // An error status is no error by itself when the server still answered in
    // the protocol; an error page instead is a failure, not an empty success.
    if ((response.status < 200 || response.status > 299) && !isTarnelDocument(text)) {
      throw new Error('Server error (HTTP ' + response.status + ')')
    }
    return text
  }

  private readAnswer(text: string, id: string, onElement?: (element: TARNELElement) => void): RequestResult {
    const answer = parseAnswer(text, id)
    for (const element of answer.data) onElement?.(element)
    for (const element of answer.unsolicited) this.dispatchAsync(element)
    if (answer.errorText !== null) throw new RequestRefusedError(answer.errorText)
    return { id, data: answer.data }
  }

  // ---- unsolicited elements --------------------------------------------------

  onAsync(elementName: string, handler: AsyncHandler): () => void {
    const list = this.asyncHandlers.get(elementName) ?? []
    list.push(handler)
    this.asyncHandlers.set(elementName, list)
    return () => {
      const current = this.asyncHandlers.get(elementName)
      const index = current ? current.indexOf(handler) : -1
      if (index >= 0) current!.splice(index, 1)
    }
  }

  dispatchAsync(element: TARNELElement): void {
    for (const handler of [...(this.asyncHandlers.get(element._tagName) ?? [])]) {
      try {
        handler(element)
      } catch {
        // a faulty subscriber must not starve the others
      }
    }
    this.onAsyncMessage?.(element)
  }

  // ---- login and second factor ---------------------------------------------

  async login(userName: string, password: string): Promise<SessionRecord> {
    configureTransport({ baseUrl: this.baseUrl, timeout: this.timeout })
    const query = new URLSearchParams([
      ['errorAsXML', '1'],
      ['userName', userName],
      ['password', password],
      ['version', '6.1'],
      ['x2auth', '1'],
      ['canUpdatePwd', '1'],
    ]).toString()
    const url = this.baseUrl + '/TARNELLogin/?' + query
    const text = await this.fetchLoginAnswer(url)
    const { session, methods } = parseLoginAnswer(text)
    if (session.x2authRequired) this.x2authMethods = methods
    this.session = session
    storageSet(RESUME_USERNAME_KEY, session.userName)
    storageSet(RESUME_URLID_KEY, session.urlID)
    configureTransport({ baseUrl: this.baseUrl, sessionId: session.urlID, timeout: this.timeout })
    if (!session.x2authRequired) await this.postLoginInit()
    return session
  }

  private async fetchLoginAnswer(url: string): Promise<string> {
    if (isDesktopBridgeReady()) {
      const desktop = getDesktopTransport()
      if (!desktop) throw new Error('Desktop transport not available')
      return desktop.loginRequest(url)
    }
    const controller = new AbortController()
    const timer = setTimeout(() => controller.abort(), LOGIN_TIMEOUT_MS)
    try {
      const response = await fetch(url, { signal: controller.signal })
      return await response.text()
    } catch (failure) {
      if (controller.signal.aborted) throw new Error('Connection timed out — check server address')
      if (!isNativeShellHost()) throw failure
      const answer = await invokeNative<string>('proxy_fetch', {
        url,
        method: 'GET',
        body: null,
        contentType: null,
        cookie: null,
      })
      return String(answer ?? '')
    } finally {
      clearTimeout(timer)
    }
  }

  /** Posts a document to the session without the checks of `request`. */
  private async postSessionDocument(xml: string): Promise<string> {
    if (isDesktopBridgeReady()) return getTransport().postXML(xml)
    const response = await getTransport().request({
      method: 'POST',
      path: this.sessionPath(this.session?.urlID ?? ''),
      body: xml,
      contentType: 'text/xml',
    })
    return response.text()
  }

  async x2AuthStart(method: string, index?: number | string): Promise<X2AuthStartResult> {
    const id = 'req_' + this.nextRequestNumber()
    const indexAttribute = index === undefined || index === null ? '' : ' index="' + xmlEscape(String(index)) + '"'
    const xml = '<TARNEL><x2AuthStart id="' + id + '"' + indexAttribute + '>' + xmlEscape(method) + '</x2AuthStart></TARNEL>'
    return parseX2AuthStartAnswer(await this.postSessionDocument(xml))
  }

  async x2AuthComplete(code: string): Promise<void> {
    const id = 'req_' + this.nextRequestNumber()
    const element = code ? '<x2AuthComplete id="' + id + '">' + xmlEscape(code) + '</x2AuthComplete>' : '<x2AuthComplete id="' + id + '"/>'
    checkX2AuthCompleteAnswer(await this.postSessionDocument('<TARNEL>' + element + '</TARNEL>'))
  }

  async completeLogin(): Promise<void> {
    if (this.session) this.session.x2authRequired = false
    this.x2authMethods = []
    await this.postLoginInit()
  }

  async totpGenerateSecret(): Promise<TotpSecret> {
    const { data } = await this.request('totpGenerateSecret')
    const first = data[0]
    if (!first) throw new Error('No TOTP secret in response')
    return {
      secret: typeof first.secret === 'string' ? first.secret : '',
      qrBase64: typeof first._text === 'string' ? first._text : '',
    }
  }

  async totpSetSecret(secret: string, code: string): Promise<void> {
    await this.request('totpSetSecret', { secret, code })
  }

  // ---- after login -----------------------------------------------------------

  private async postLoginInit(): Promise<void> {
    if (isDesktopBridgeReady()) {
      const desktop = getDesktopTransport()
      const ready = desktop ? await desktop.initializeProxy(readCookie(SESSION_COOKIE)) : false
      if (!ready) throw new Error('Failed to initialize desktop proxy')
    }
    await this.request('setSessionOption', { name: 'reportMailboxChanges', value: 'yes' })
    const skin = /^\/([^/]+)\//.exec(window.location.pathname)?.[1]
    if (skin && skin !== 'sys') await this.setSkin(skin)
    this.sessionLost = false
    this.asyncNetworkFailures = 0
    this.startAsyncPoll()
  }

  private async setSkin(skin: string): Promise<void> {
    try {
      await this.request('setSessionOption', { name: 'skin', value: skin })
      this.skinSet = true
    } catch {
      // the server's default skin serves as well
    }
  }

  async setSkinFromPrefs(skin: string): Promise<void> {
    if (skin && !this.skinSet) await this.setSkin(skin)
  }

  // ---- resume ----------------------------------------------------------------

  async resumeSession(): Promise<SessionRecord | null> {
    const urlID = storageGet(RESUME_URLID_KEY)
    if (!urlID) return null
    try {
      configureTransport({ baseUrl: this.baseUrl, timeout: this.timeout })
      configureTransport({ baseUrl: this.baseUrl, sessionId: urlID, timeout: this.timeout })
      const response = await this.sendResumeCheck(urlID)
      if (!response.ok) return null
      const text = await response.text()
      if (text.includes('errorText') || text.includes('<bye')) return null
      // A proxied answer always reports status 200, so a dead session's error
      // page would pass the status test; only a protocol answer counts.
      if (!isTarnelDocument(text)) return null
      this.session = {
        urlID,
        userName: storageGet(RESUME_USERNAME_KEY) ?? '',
        x2authRequired: false,
        changePasswordRequired: false,
      }
      await this.postLoginInit()
      return this.session
    } catch {
      return null
    }
  }

  /**
   * Asks the server whether the stored session lives. Outside the other desktop
   * host this goes through the transport, so that in the desktop program a TLS
   * failure switches to the native proxy instead of losing the session.
   */
  private async sendResumeCheck(urlID: string): Promise<TransportResponse> {
    const url = this.baseUrl + this.sessionPath(urlID)
    const body = '<TARNEL><noop id="resume_test"/></TARNEL>'
    if (!isDesktopBridgeReady()) {
      return getTransport().request({ method: 'POST', path: url, body, contentType: 'text/xml' })
    }
    const response = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'text/xml' }, body })
    return { ok: response.ok, status: response.status, text: () => response.text(), bytes: async () => new Uint8Array(0) }
  }

  // ---- long poll -------------------------------------------------------------

  startAsyncPoll(): void {
    if (!this.session || this.sessionLost) return
    this.stopAsyncPoll()
    if (isDesktopBridgeReady()) void this.desktopPollCycle()
    else void this.webPollCycle()
  }

  stopAsyncPoll(): void {
    this.pollGeneration += 1
    if (this.asyncPollTimeout !== null) clearTimeout(this.asyncPollTimeout)
    this.asyncPollTimeout = null
    this.asyncPollController?.abort()
    this.asyncPollController = null
  }

  private rearm(cycle: () => Promise<void>, delayMs: number): void {
    if (!this.session || this.sessionLost) return
    this.asyncPollTimeout = setTimeout(() => {
      this.asyncPollTimeout = null
      void cycle()
    }, delayMs)
  }

  private pollFailed(cycle: () => Promise<void>): void {
    this.asyncNetworkFailures += 1
    if (this.asyncNetworkFailures >= TARNELClient.MAX_ASYNC_NETWORK_FAILURES) {
      this.handleAsyncSessionLost('Connection lost (' + this.asyncNetworkFailures + ' consecutive network failures)')
    } else {
      this.rearm(cycle, POLL_RETRY_MS)
    }
  }

  private readonly webCycle = (): Promise<void> => this.webPollCycle()
  private readonly desktopCycle = (): Promise<void> => this.desktopPollCycle()

  private async webPollCycle(): Promise<void> {
    if (!this.session || this.sessionLost) return
    const generation = this.pollGeneration
    const stale = () => generation !== this.pollGeneration || this.sessionLost
    const number = this.nextRequestNumber()
    const url =
      this.baseUrl + '/Session/' + this.session.urlID + '/?ackSeq=' + this.asyncAckSeq + '&maxWait=' + POLL_MAX_WAIT_SECONDS + '&random=' + number
    const controller = new AbortController()
    this.asyncPollController = controller
    // Through the transport, so that once the desktop program has switched to
    // its native proxy the poll follows instead of failing five times.
    let response: TransportResponse
    let text: string | null = null
    try {
      response = await getTransport().request({ method: 'GET', path: url, signal: controller.signal })
      if (!stale() && response.ok) text = await response.text()
    } catch {
      if (stale() || controller.signal.aborted) return
      this.pollFailed(this.webCycle)
      return
    }
    if (this.asyncPollController === controller) this.asyncPollController = null
    if (stale()) return
    if (response.proxied && (!response.ok || !isTarnelDocument(text ?? ''))) {
      // The proxy reports its own failure as 500 and a server's error page as 200.
      this.pollFailed(this.webCycle)
      return
    }
    if (response.status === 404 || response.status === 550) {
      this.handleAsyncSessionLost('Session expired (async poll HTTP ' + response.status + ')')
      return
    }
    if (!response.ok) {
      this.rearm(this.webCycle, POLL_RETRY_MS)
      return
    }
    this.asyncNetworkFailures = 0
    this.handleAsyncResponse(text ?? '')
    this.rearm(this.webCycle, POLL_REARM_MS)
  }

  private async desktopPollCycle(): Promise<void> {
    if (!this.session || this.sessionLost) return
    const desktop = getDesktopTransport()
    if (!desktop) return
    const generation = this.pollGeneration
    const stale = () => generation !== this.pollGeneration || this.sessionLost
    let text: string
    try {
      text = await desktop.pollAsync(this.asyncAckSeq, POLL_MAX_WAIT_SECONDS)
    } catch {
      if (!stale()) this.pollFailed(this.desktopCycle)
      return
    }
    if (stale()) return
    const json = parseJsonObject(text)
    if (json) {
      if (json.sessionExpired === true || json.status === 404 || json.status === 550) {
        const message = typeof json.message === 'string' && json.message ? json.message : 'session not found'
        this.handleAsyncSessionLost('Session expired (async poll: ' + message + ')')
        return
      }
      if (json.error) {
        this.pollFailed(this.desktopCycle)
        return
      }
    }
    this.asyncNetworkFailures = 0
    this.handleAsyncResponse(text)
    this.rearm(this.desktopCycle, POLL_REARM_MS)
  }

  private handleAsyncResponse(text: string): void {
    try {
      const doc = parseXmlDocument(text)
      if (!doc) return
      const respSeq = doc.documentElement.getAttribute('respSeq')
      if (respSeq !== null) this.asyncAckSeq = parseInt(respSeq, 10) || 0
      for (const element of childElements(doc.documentElement)) this.dispatchAsync(elementToObject(element))
    } catch {
      // an answer the page cannot read is dropped; the poll goes on
    }
  }

  private handleAsyncSessionLost(reason: string): void {
    if (this.sessionLost) return
    this.sessionLost = true
    this.stopAsyncPoll()
    this.session = null
    markSessionExpired(reason)
    this.onDisconnect?.()
  }

  // ---- logout ----------------------------------------------------------------

  async logout(): Promise<void> {
    this.stopAsyncPoll()
    if (this.session) {
      const urlID = this.session.urlID
      try {
        await this.request('bye')
      } catch {
        // the goodbye below, or the server's own time-out, ends it
      }
      if (urlID) {
        try {
          await fetch(this.baseUrl + this.sessionPath(urlID), {
            method: 'POST',
            headers: { 'Content-Type': 'text/xml' },
            body: '<TARNEL><bye id="logout"/></TARNEL>',
          })
        } catch {
          // nothing more to do for a server we cannot reach
        }
      }
      this.session = null
    }
    storageRemove(RESUME_USERNAME_KEY)
    storageRemove(RESUME_URLID_KEY)
    document.cookie = SESSION_COOKIE + '=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/'
    this.skinSet = false
    this.requestId = 0
    this.asyncAckSeq = 0
    this.asyncNetworkFailures = 0
    this.sessionLost = false
    forgetTransports()
  }
}
