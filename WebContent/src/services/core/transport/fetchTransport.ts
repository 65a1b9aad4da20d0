// The web view's (or browser's) own HTTP requests.
import {
  isAbsoluteHttpUrl,
  stripOneTrailingSlash,
  type Transport,
  type TransportConfig,
  type TransportRequest,
  type TransportResponse,
} from './types'

/** Makes one request with the page's fetch, setting nothing but the body's Content-Type. */
export async function fetchRequest(url: string, req: TransportRequest): Promise<TransportResponse> {
  const init: RequestInit = { method: req.method, signal: req.signal, keepalive: req.keepalive }
  if (req.body) {
    init.body = req.body
    init.headers = { 'Content-Type': req.contentType || 'text/xml' }
  }
  const response = await fetch(url, init)
  return {
    ok: response.ok,
    status: response.status,
    text: () => response.text(),
    bytes: async () => new Uint8Array(await response.arrayBuffer()),
  }
}

export class FetchTransport implements Transport {
  protected baseUrl = ''
  protected sessionId = ''

  configure(config: TransportConfig): void {
    this.baseUrl = stripOneTrailingSlash(config.baseUrl)
    this.sessionId = config.sessionId ?? ''
  }

  isConfigured(): boolean {
    return this.baseUrl !== ''
  }

  getBaseUrl(): string {
    return this.baseUrl
  }

  getSessionId(): string {
    return this.sessionId
  }

  buildUrl(path: string): string {
    if (isAbsoluteHttpUrl(path)) return path
    return this.baseUrl + (path.startsWith('/') ? path : '/' + path)
  }

  getDownloadUrl(path: string): string {
    return this.buildUrl(path)
  }

  request(req: TransportRequest): Promise<TransportResponse> {
    return fetchRequest(this.buildUrl(req.path), req)
  }

  async postXML(xml: string): Promise<string> {
    if (!this.sessionId) throw new Error('Session not configured')
    const response = await this.request({
      method: 'POST',
      path: '/Session/' + this.sessionId + '/sync',
      body: xml,
      contentType: 'text/xml',
    })
    return response.text()
  }

  async get(path: string, signal?: AbortSignal): Promise<string> {
    const response = await this.request({ method: 'GET', path, signal })
    return response.text()
  }

  async getBytes(path: string): Promise<Uint8Array> {
    const response = await this.request({ method: 'GET', path })
    return response.bytes()
  }
}
