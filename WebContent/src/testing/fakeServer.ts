// A scripted stand-in for the server behind the page's fetch, for tests that
// need exact control over timing and failures (the simulator covers real HTTP).
import { vi } from 'vitest'

export type PollStep = { status: number; body?: string } | 'fail' | 'hang'

export interface FakeServer {
  /** Every fetch, in order: URL, method and body. */
  calls: { url: string; method: string; body: string }[]
  /** Scripted answers for the next long polls; an empty script holds the poll open. */
  polls: PollStep[]
  /** Answers a posted document; the default is an empty success. */
  sync: (body: string) => { status: number; body: string }
  login: () => string
  pollUrls(): string[]
  posts(): string[]
}

export const SESSION_XML = '<TARNEL><session urlID="s1" userName="anna" realName="Anna Berg"/></TARNEL>'

function hang(signal?: AbortSignal | null): Promise<Response> {
  return new Promise((_, reject) => {
    signal?.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError')))
  })
}

export function installFakeServer(): FakeServer {
  const server: FakeServer = {
    calls: [],
    polls: [],
    sync: () => ({ status: 200, body: '<TARNEL><response/></TARNEL>' }),
    login: () => SESSION_XML,
    pollUrls: () => server.calls.filter((c) => c.url.includes('/?ackSeq=')).map((c) => c.url),
    posts: () => server.calls.filter((c) => c.method === 'POST').map((c) => c.body),
  }
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const url = String(input)
      const method = init.method ?? 'GET'
      server.calls.push({ url, method, body: typeof init.body === 'string' ? init.body : '' })
      if (url.includes('/TARNELLogin/')) return new Response(server.login(), { status: 200 })
      if (url.includes('/?ackSeq=')) {
        const step = server.polls.shift() ?? 'hang'
        if (step === 'hang') return hang(init.signal)
        if (step === 'fail') throw new TypeError('Failed to fetch')
        return new Response(step.body ?? '', { status: step.status })
      }
      const answer = server.sync(typeof init.body === 'string' ? init.body : '')
      return new Response(answer.body, { status: answer.status })
    }),
  )
  return server
}
