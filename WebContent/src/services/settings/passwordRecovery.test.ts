// Password recovery against the simulated server, over real HTTP.
import { beforeEach, describe, expect, it } from 'vitest'
import { pointPageAt, useSimulator } from '../../testing/simulator'
import { recoveryDomain, requestPasswordRecovery } from './passwordRecovery'

const sim = useSimulator()
beforeEach(() => pointPageAt(sim.url))
const recoveries = () => (sim as unknown as { state: { recoveries: { userName: string; domain: string }[] } }).state.recoveries

describe('password recovery', () => {
  it.each([
    ['anna@example.test', 'https://mail.host.test', 'example.test'],
    ['anna@a.test@b.test', 'https://mail.host.test', 'a.test'],
    ['anna', 'https://mail.host.test:8443/', 'mail.host.test'],
    ['anna', 'not a url', ''],
  ])('takes the domain of %j on %j as %j', (name, base, domain) => {
    expect(recoveryDomain(name, base)).toBe(domain)
  })

  it('sends the escaped name and domain, and answers the server refusal as it stands', async () => {
    sim.addUser({ userName: "o'neil@example.test", password: 'pw' })
    await expect(requestPasswordRecovery(sim.url + '//', "o'neil@example.test")).resolves.toEqual({ sent: true })
    await expect(requestPasswordRecovery(sim.url, 'nobody<x>')).resolves.toEqual({ sent: false, serverError: 'Unknown account' })
    expect(recoveries()).toEqual([
      { userName: "o'neil@example.test", domain: 'example.test' },
      { userName: 'nobody<x>', domain: '127.0.0.1' },
    ])
  })

  it('answers an unreachable server as a refusal without text', async () => {
    await expect(requestPasswordRecovery('http://127.0.0.1:9', 'anna')).resolves.toEqual({ sent: false, serverError: '' })
  })
})
