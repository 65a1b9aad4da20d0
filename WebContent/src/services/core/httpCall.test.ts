import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { engineForTests } from '../../testing/engine'
import type { Engine } from './engine/engine'
import { httpCall } from './httpCall'
import { initTARNELClient, type TARNELClient } from './tarnel'

const engine = vi.hoisted(() => ({ current: null as unknown }))
vi.mock('./engine/engine', async (original) => ({ ...(await original<typeof import('./engine/engine')>()), getEngine: () => engine.current }))

let request: ReturnType<typeof vi.fn>

beforeAll(async () => {
  engine.current = await engineForTests({
    processHttpCallResponse: () => JSON.stringify({ responseCode: 201, responseText: 'Created', body: '{"ok":true}' }),
  } as Partial<Engine>)
})

beforeEach(() => {
  const client: TARNELClient = initTARNELClient({ baseUrl: 'https://mail.example.test' })
  request = vi.fn(async () => ({
    id: 'req_1',
    data: [
      {
        _tagName: 'retrievedURL',
        id: 'req_1',
        responseCode: '201',
        responseText: 'Created',
        _children: [{ _tagName: 'base64', _text: btoa('{"ok":true}') }],
      },
    ],
  }))
  client.request = request as unknown as TARNELClient['request']
})

describe('a server-side HTTP call', () => {
  it('sends the options as arguments in order and the body and headers escaped', async () => {
    const signal = new AbortController().signal
    const answer = await httpCall('https://bridge.test/register', {
      timeout: 5,
      method: 'POST',
      contentType: 'application',
      contentSubtype: 'json',
      body: '{"a":"<&>"}',
      headers: { 'X-Token': 'a&b<c>' },
      signal,
    })
    expect(answer).toEqual({ responseCode: 201, responseText: 'Created', body: '{"ok":true}' })
    expect(request).toHaveBeenCalledWith(
      'retrieveURL',
      {
        url: 'https://bridge.test/register',
        timeout: '5',
        method: 'POST',
        'Content-Type': 'application',
        'Content-Subtype': 'json',
        body: '<body>{"a":"&lt;&amp;&gt;"}</body><supplFields><field name="X-Token">a&amp;b&lt;c&gt;</field></supplFields>',
      },
      undefined,
      signal,
    )
    expect(Object.keys(request.mock.calls[0]![1])).toEqual(['url', 'timeout', 'method', 'Content-Type', 'Content-Subtype', 'body'])
  })

  it('sends no time-out of 0 and no body when there is none', async () => {
    await httpCall('https://x.test/', { timeout: 0 })
    expect(request).toHaveBeenCalledWith('retrieveURL', { url: 'https://x.test/' }, undefined, undefined)
  })
})
