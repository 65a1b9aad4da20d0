import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, post, useSimulator } from './helpers.mjs'

describe('logging in', () => {
  const sim = useSimulator()

  it('answers a session with its id, the user names and a readable session cookie', async () => {
    sim.addUser({ userName: 'anna', password: 'pw 1&2', realName: 'Anna Berg' })
    const { response, text, urlID } = await login(sim, 'anna', 'pw 1&2')
    assert.equal(response.status, 200)
    assert.match(text, /<session urlID="[0-9a-f]+" userName="anna" realName="Anna Berg"\/>/)
    assert.ok(urlID)
    assert.match(response.headers.get('set-cookie'), /^BrennixWebUser=[0-9a-f]+; Path=\//)
    assert.doesNotMatch(response.headers.get('set-cookie'), /HttpOnly/)
  })

  for (const [what, user, password] of [
    ['an unknown user', 'nobody', 'x'],
    ['a wrong password', 'anna', 'wrong'],
  ]) {
    it(`refuses ${what} with an XML error`, async () => {
      sim.addUser({ userName: 'anna', password: 'secret' })
      const { text, urlID } = await login(sim, user, password)
      assert.equal(urlID, null)
      assert.match(text, /<response errorText="Incorrect password or account name" errorNum="515"\/>/)
    })
  }

  it('refuses a disabled account', async () => {
    sim.addUser({ userName: 'anna', password: 'secret', disabled: true })
    const { text } = await login(sim, 'anna', 'secret')
    assert.match(text, /errorText="Access to this account is disabled"/)
  })

  it('asks for a second factor and lists the methods with their addresses', async () => {
    sim.addUser({
      userName: 'anna',
      password: 'secret',
      x2auth: true,
      x2authMethods: [
        { key: 'totp', humanTag: 'TOTP', humanName: 'Authenticator app' },
        { key: 'email', humanTag: 'Mail', address: ['a@example.test', 'b@example.test'] },
      ],
    })
    const { text } = await login(sim, 'anna', 'secret')
    assert.match(text, /<session urlID="[0-9a-f]+" userName="anna" x2auth="1"\/>/)
    assert.match(
      text,
      /<x2auth><subKey key="totp"><subKey key="humanTag">TOTP<\/subKey><subKey key="humanName">Authenticator app<\/subKey><\/subKey><subKey key="email"><subKey key="humanTag">Mail<\/subKey><subKey key="address"><subValue>a@example.test<\/subValue><subValue>b@example.test<\/subValue><\/subKey><\/subKey><\/x2auth>/,
    )
  })

  it('keeps the session unusable until the second factor is done', async () => {
    sim.addUser({ userName: 'anna', password: 'secret', x2auth: true })
    const { urlID } = await login(sim, 'anna', 'secret')
    const { text } = await post(sim, urlID, '<TARNEL><prefsRead id="req_1"/></TARNEL>')
    assert.match(text, /<response id="req_1" errorText="Second factor required"/)
  })
})

describe('password recovery', () => {
  const sim = useSimulator()

  it('accepts a known user and refuses an unknown one, reading single-quoted attributes', async () => {
    sim.addUser({ userName: 'anna', password: 'secret' })
    const ask = (name) =>
      fetch(`${sim.url}/tarnelLogin/`, {
        method: 'POST',
        headers: { 'Content-Type': 'text/xml' },
        body: `<TARNEL><recoverPassword id='0' domain='example.test' userName='${name}' /></TARNEL>`,
      }).then((r) => r.text())
    assert.doesNotMatch(await ask('anna'), /errorText/)
    assert.match(await ask('ghost'), /errorText="Unknown account"/)
    assert.deepEqual(sim.state.recoveries, [
      { userName: 'anna', domain: 'example.test' },
      { userName: 'ghost', domain: 'example.test' },
    ])
  })
})
