// The other desktop host's transport: every request goes through its
// synchronous host object `tervaloProxy`, or its asynchronous bridge object
// when there is no host object. The host answers a failure as JSON {error}.
import { hostObjectProxy, type DesktopBridge, type DesktopProxy } from '../../../platform/host'
import {
  base64ToBytes,
  errorResponse,
  messageOf,
  stripOneTrailingSlash,
  textResponse,
  type Transport,
  type TransportConfig,
  type TransportRequest,
  type TransportResponse,
} from './types'

const NOT_INITIALIZED = 'Desktop transport not initialized'
const NO_PROXY = 'No proxy available'

/** The `error` field of a JSON object answer, when the text is one and the field is set. */
export function jsonErrorOf(text: string): string | null {
  try {
    const parsed: unknown = JSON.parse(text)
    if (parsed && typeof parsed === 'object' && (parsed as { error?: unknown }).error) {
      return String((parsed as { error: unknown }).error)
    }
  } catch {
    // not JSON: a plain answer
  }
  return null
}

export class DesktopProxyTransport implements Transport {
  private baseUrl = ''
  private sessionId = ''
  private cookie = ''
  private initialized = false

  configure(config: TransportConfig): void {
    this.baseUrl = stripOneTrailingSlash(config.baseUrl)
    this.sessionId = config.sessionId ?? ''
  }

  isConfigured(): boolean {
    return this.baseUrl !== '' && this.sessionId !== ''
  }

  getBaseUrl(): string {
    return this.baseUrl
  }

  getSessionId(): string {
    return this.sessionId
  }

  getProxy(): DesktopProxy | null {
    return hostObjectProxy()
  }

  getBridge(): DesktopBridge | null {
    return window.tervaloBridge || null
  }

  getDownloadUrl(path: string): string {
    return this.baseUrl + '/Session/' + this.sessionId + '/' + (path.startsWith('/') ? path.slice(1) : path)
  }

  async initializeProxy(cookie?: string): Promise<boolean> {
    if (!this.baseUrl || !this.sessionId) return false
    this.cookie = cookie ?? ''
    const proxy = this.getProxy()
    if (proxy) {
      try {
        proxy.Initialize?.(this.baseUrl, this.sessionId, this.cookie)
        this.initialized = true
        return true
      } catch {
        // fall through to the bridge
      }
    }
    const bridge = this.getBridge()
    if (bridge) {
      try {
        this.initialized = Boolean(await bridge.initSession?.(this.baseUrl, this.sessionId, this.cookie))
        return this.initialized
      } catch {
        return false
      }
    }
    return false
  }

  async loginRequest(url: string): Promise<string> {
    const proxy = this.getProxy()
    if (proxy) {
      try {
        return proxy.HttpGetDirect ? proxy.HttpGetDirect(url) : proxy.HttpGetSync!(url)
      } catch {
        // fall through to the bridge
      }
    }
    const bridge = this.getBridge()
    if (bridge?.httpGet) {
      try {
        return await bridge.httpGet(url)
      } catch {
        // reported below
      }
    }
    throw new Error('No proxy available for login')
  }

  async request(req: TransportRequest): Promise<TransportResponse> {
    if (!this.initialized) throw new Error(NOT_INITIALIZED)
    try {
      const text = req.method === 'POST' ? await this.httpPost(req.path, req.body ?? '', req.contentType) : await this.httpGet(req.path)
      const failed = jsonErrorOf(text) !== null
      return textResponse(!failed, failed ? 500 : 200, text)
    } catch (failure) {
      return errorResponse(messageOf(failure))
    }
  }

  async postXML(xml: string): Promise<string> {
    if (!this.initialized) throw new Error(NOT_INITIALIZED)
    const proxy = this.getProxy()
    if (proxy?.ExecuteTARNELSync) return proxy.ExecuteTARNELSync(xml)
    const bridge = this.getBridge()
    if (bridge?.executeTARNEL) return bridge.executeTARNEL(xml)
    throw new Error(NO_PROXY)
  }

  async pollAsync(ackSeq: number, maxWait = 20): Promise<string> {
    if (!this.initialized) throw new Error(NOT_INITIALIZED)
    const proxy = this.getProxy()
    if (proxy?.PollAsyncSync) return proxy.PollAsyncSync(ackSeq, maxWait)
    const bridge = this.getBridge()
    if (bridge?.pollAsync) return bridge.pollAsync(ackSeq, maxWait)
    throw new Error(NO_PROXY)
  }

  get(path: string): Promise<string> {
    return this.httpGet(path)
  }

  async httpGet(path: string): Promise<string> {
    const proxy = this.getProxy()
    if (proxy?.HttpGetSync) return proxy.HttpGetSync(path)
    const bridge = this.getBridge()
    if (bridge?.httpGet) return bridge.httpGet(path)
    throw new Error(NO_PROXY)
  }

  async httpPost(path: string, body: string, contentType?: string): Promise<string> {
    const proxy = this.getProxy()
    if (proxy?.HttpPostSync) return proxy.HttpPostSync(path, body, contentType || 'application/json')
    const bridge = this.getBridge()
    if (bridge?.httpPost) return bridge.httpPost(path, body, contentType)
    throw new Error(NO_PROXY)
  }

  async downloadBase64(path: string): Promise<string> {
    const proxy = this.getProxy()
    if (proxy?.DownloadFileBase64) return proxy.DownloadFileBase64(path)
    const bridge = this.getBridge()
    if (bridge?.downloadFileBase64) return bridge.downloadFileBase64(path)
    throw new Error(NO_PROXY)
  }

  async getBytes(path: string): Promise<Uint8Array> {
    const answer = await this.downloadBase64(path)
    const error = jsonErrorOf(answer)
    if (error !== null) throw new Error(error)
    return base64ToBytes(answer)
  }
}
