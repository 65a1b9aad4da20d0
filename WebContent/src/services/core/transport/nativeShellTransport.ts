// The tervalo desktop program's transport: the web view's own requests until
// the first TLS or network failure, then the native proxy commands for the rest
// of its life (they use the operating system's TLS and trust store).
import { invokeNative } from '../../../platform/host'
import { FetchTransport, fetchRequest } from './fetchTransport'
import { base64ToBytes, errorResponse, messageOf, textResponse, type TransportRequest, type TransportResponse } from './types'

// "load failed" is how WebKitGTK words every failed fetch, certificate errors included.
const TLS_OR_NETWORK_MARKERS = ['failed to fetch', 'networkerror', 'load failed', 'ssl', 'certificate', 'cert', 'tls', 'net::err_cert']

export class NativeShellTransport extends FetchTransport {
  private cookie = ''
  private useProxy = false

  setCookie(cookie: string): void {
    this.cookie = cookie
  }

  setProxyMode(on: boolean): void {
    this.useProxy = on
  }

  isProxyMode(): boolean {
    return this.useProxy
  }

  isTlsError(failure: unknown): boolean {
    const message = failure && typeof failure === 'object' && 'message' in failure ? String((failure as Error).message ?? '') : ''
    const lower = message.toLowerCase()
    return TLS_OR_NETWORK_MARKERS.some((marker) => lower.includes(marker))
  }

  override async request(req: TransportRequest): Promise<TransportResponse> {
    const url = this.buildUrl(req.path)
    if (this.useProxy) return this.proxyRequest(url, req)
    try {
      return await fetchRequest(url, req)
    } catch (failure) {
      if (!this.isTlsError(failure)) throw failure
      this.useProxy = true
      return this.proxyRequest(url, req)
    }
  }

  /** The request through `proxy_fetch`; the abort signal cannot follow it there. */
  async proxyRequest(url: string, req: TransportRequest): Promise<TransportResponse> {
    try {
      const answer = await invokeNative<string>('proxy_fetch', {
        url,
        method: req.method,
        body: req.body ? req.body : null,
        contentType: req.contentType ?? null,
        cookie: this.cookie ? this.cookie : null,
      })
      return textResponse(true, 200, typeof answer === 'string' ? answer : String(answer ?? ''), true)
    } catch (failure) {
      return errorResponse(messageOf(failure), true)
    }
  }

  override async getBytes(path: string): Promise<Uint8Array> {
    const url = this.buildUrl(path)
    if (this.useProxy) return this.proxyBytes(url)
    try {
      const response = await fetch(url)
      return new Uint8Array(await response.arrayBuffer())
    } catch (failure) {
      if (!this.isTlsError(failure)) throw failure
      this.useProxy = true
      return this.proxyBytes(url)
    }
  }

  private async proxyBytes(url: string): Promise<Uint8Array> {
    const args: Record<string, unknown> = { url }
    if (this.cookie) args.cookie = this.cookie
    const answer = await invokeNative<string>('proxy_fetch_base64', args)
    return base64ToBytes(String(answer ?? ''))
  }
}
