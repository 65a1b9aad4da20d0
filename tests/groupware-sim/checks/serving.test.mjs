import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { control, login, post, useSimulator } from './helpers.mjs'

describe('serving the web application and the desktop origin', () => {
  const sim = useSimulator()

  it('serves the built files on the same origin, index.html for /', async () => {
    const response = await fetch(`${sim.url}/`)
    assert.equal(response.status, 200)
    assert.equal(response.headers.get('content-type'), 'text/html; charset=utf-8')
    assert.match(await response.text(), /fixture/)
    assert.equal((await fetch(`${sim.url}/missing.js`)).status, 404)
  })

  it('never serves a file outside the build folder', async () => {
    for (const path of ['/..%2F..%2Flib%2Fsimulator.mjs', '/%2e%2e/helpers.mjs']) {
      assert.equal((await fetch(`${sim.url}${path}`)).status, 404, path)
    }
  })

  it('answers the preflight of the desktop origin and marks its answers', async () => {
    const preflight = await fetch(`${sim.url}/Session/x/sync`, {
      method: 'OPTIONS',
      headers: { Origin: 'tervalo://localhost', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'content-type' },
    })
    assert.equal(preflight.status, 204)
    assert.equal(preflight.headers.get('access-control-allow-origin'), 'tervalo://localhost')
    assert.match(preflight.headers.get('access-control-allow-methods'), /POST/)
    assert.equal(preflight.headers.get('access-control-allow-headers'), 'content-type')

    sim.addUser({ userName: 'anna', password: 'secret' })
    const answer = await fetch(`${sim.url}/TARNELLogin/?userName=anna&password=secret`, { headers: { Origin: 'tervalo://localhost' } })
    assert.equal(answer.headers.get('access-control-allow-origin'), 'tervalo://localhost')
    const foreign = await fetch(`${sim.url}/TARNELLogin/?userName=anna&password=secret`, { headers: { Origin: 'http://evil.test' } })
    assert.equal(foreign.headers.get('access-control-allow-origin'), null)
  })
})

describe('the control API', () => {
  const sim = useSimulator()

  it('sets up accounts and events, and shows sessions and the request log', async () => {
    assert.equal((await control(sim, 'POST', 'users', { userName: 'anna', password: 'secret', prefs: { Language: 'de' } })).status, 200)
    const { urlID } = await login(sim, 'anna', 'secret')
    assert.deepEqual((await control(sim, 'POST', 'events', { user: 'anna', xml: '<presence from="x"/>', seq: 4 })).json, { ok: true, delivered: 1 })
    const [session] = (await control(sim, 'GET', 'sessions')).json
    assert.equal(session.urlID, urlID)
    assert.equal(session.seq, 4)
    await post(sim, urlID, '<TARNEL><noop id="req_1"/></TARNEL>')
    const log = (await control(sim, 'GET', 'log')).json
    assert.deepEqual(log.map((entry) => `${entry.method} ${entry.path}`), ['GET /TARNELLogin/', `POST /Session/${urlID}/sync`])
    assert.equal(log[1].body, '<TARNEL><noop id="req_1"/></TARNEL>')
    assert.equal(log[1].contentType, 'text/xml')
    assert.equal((await control(sim, 'POST', `sessions/${urlID}/end`, { status: 550 })).json.ok, true)
    assert.equal((await post(sim, urlID, '<TARNEL><noop id="req_2"/></TARNEL>')).status, 550)
    const code = (await control(sim, 'GET', 'totp?secret=JBSWY3DPEHPK3PXP')).json.code
    assert.match(code, /^\d{6}$/)
    await control(sim, 'POST', 'reset')
    assert.deepEqual((await control(sim, 'GET', 'sessions')).json, [])
  })

  it('answers a bad control call with an error instead of failing', async () => {
    const { status, json } = await control(sim, 'POST', 'users', {})
    assert.equal(status, 400)
    assert.equal(json.error, 'userName is required')
  })
})

describe('the TOTP helper', () => {
  it('gives the RFC 6238 reference codes', async () => {
    const { totpCode, base32Encode } = await import('../lib/totp.mjs')
    const secret = base32Encode(Buffer.from('12345678901234567890'))
    const cases = [
      [59, '287082'],
      [1111111109, '081804'],
      [2000000000, '279037'],
    ]
    for (const [seconds, code] of cases) assert.equal(totpCode(secret, seconds * 1000), code)
  })
})
