// The local HTTP API that another bridge host offers on the loopback address
// when the page runs without the command bridge. Its failures reject with a
// text, as the native commands' do, so callers handle one form.
import { errorText } from '../../core/errorText'

/** Where the other bridge host listens. */
export const LOOPBACK_API_BASE = 'http://127.0.0.1:9100/api/v1'

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'DELETE'

export interface LoopbackApi {
  /** Sends one request; resolves with the parsed JSON answer, null for an empty body. */
  call<T>(method: HttpMethod, path: string, body?: unknown): Promise<T>
  /** True when anything answers `path` within `timeoutMs`. */
  answers(path: string, timeoutMs: number): Promise<boolean>
}

function failureText(status: number, statusText: string, body: string): string {
  try {
    const parsed: unknown = JSON.parse(body)
    if (parsed !== null && typeof parsed === 'object') {
      const error = (parsed as { error?: unknown }).error
      if (typeof error === 'string' && error !== '') return error
    }
  } catch {
    // not JSON: the status text stands in
  }
  return statusText || `HTTP ${status}`
}

export function createLoopbackApi(base: string = LOOPBACK_API_BASE): LoopbackApi {
  return {
    async call<T>(method: HttpMethod, path: string, body?: unknown): Promise<T> {
      const init: RequestInit = { method, headers: { 'Content-Type': 'application/json' } }
      if (body !== undefined) init.body = JSON.stringify(body)
      let text: string
      let response: Response
      try {
        response = await fetch(base + path, init)
        text = await response.text()
      } catch (failure) {
        throw errorText(failure, 'IMAP bridge not reachable')
      }
      if (!response.ok) throw failureText(response.status, response.statusText, text)
      if (text === '') return null as T
      try {
        return JSON.parse(text) as T
      } catch {
        throw `Invalid answer from the IMAP bridge: ${text.slice(0, 80)}`
      }
    },

    async answers(path: string, timeoutMs: number): Promise<boolean> {
      const controller = new AbortController()
      const timer = setTimeout(() => controller.abort(), timeoutMs)
      try {
        await fetch(base + path, { method: 'GET', signal: controller.signal })
        return true
      } catch {
        return false
      } finally {
        clearTimeout(timer)
      }
    },
  }
}
