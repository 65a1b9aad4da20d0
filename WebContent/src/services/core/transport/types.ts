// The shapes every transport shares.

export interface TransportConfig {
  baseUrl: string
  sessionId?: string
  /** Carried for the protocol client; no transport applies a time-out of its own. */
  timeout?: number
}

export interface TransportRequest {
  method: 'GET' | 'POST'
  /** A server path (leading "/" optional) or a whole http(s) URL. */
  path: string
  body?: string
  contentType?: string
  signal?: AbortSignal
  /** Let the request finish after the page is gone (sent while the page is being left). */
  keepalive?: boolean
}

export interface TransportResponse {
  ok: boolean
  status: number
  text(): Promise<string>
  bytes(): Promise<Uint8Array>
  /**
   * True when the answer came through the native proxy command, which reports
   * every server answer as status 200 and its own failure as status 500.
   */
  proxied?: boolean
}

export interface Transport {
  configure(config: TransportConfig): void
  isConfigured(): boolean
  getBaseUrl(): string
  getSessionId(): string
  request(req: TransportRequest): Promise<TransportResponse>
  postXML(xml: string): Promise<string>
  get(path: string, signal?: AbortSignal): Promise<string>
  getBytes(path: string): Promise<Uint8Array>
  getDownloadUrl(path: string): string
}

export function stripOneTrailingSlash(url: string): string {
  return url.endsWith('/') ? url.slice(0, -1) : url
}

export function isAbsoluteHttpUrl(path: string): boolean {
  return path.startsWith('http://') || path.startsWith('https://')
}

const utf8 = new TextEncoder()

/** A response whose body is already known as text. */
export function textResponse(ok: boolean, status: number, body: string, proxied = false): TransportResponse {
  return {
    ok,
    status,
    proxied,
    text: () => Promise.resolve(body),
    bytes: () => Promise.resolve(utf8.encode(body)),
  }
}

/** A failed response whose body is the JSON object {error}; it carries no bytes. */
export function errorResponse(message: string, proxied = false): TransportResponse {
  return {
    ok: false,
    status: 500,
    proxied,
    text: () => Promise.resolve(JSON.stringify({ error: message })),
    bytes: () => Promise.resolve(new Uint8Array(0)),
  }
}

export function base64ToBytes(base64: string): Uint8Array {
  const binary = atob(base64)
  const out = new Uint8Array(binary.length)
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i)
  return out
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = ''
  // Chunks keep the argument list of fromCharCode within the engine's limits.
  for (let start = 0; start < bytes.length; start += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000))
  }
  return btoa(binary)
}

export function messageOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message
  if (typeof failure === 'string') return failure
  if (failure && typeof failure === 'object' && 'message' in failure) return String((failure as { message: unknown }).message)
  return String(failure)
}
