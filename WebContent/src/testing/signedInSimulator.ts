// A signed-in session against the simulated server, with the real engine and
// the account's preferences read, for tests of the modules that speak the
// protocol. Every test ends with the logout resets, as the application runs them.
import { afterEach, beforeAll, beforeEach } from 'vitest'
import { readPrefs } from '../services/core/prefs'
import { runResets } from '../services/core/resetRegistry'
import { initTARNELClient, type TARNELClient } from '../services/core/tarnel'
import { elementToObject, parseXmlDocument } from '../services/core/tarnel/xml'
import { installRealEngine } from './engine'
import { pointPageAt, useSimulator, type Simulator } from './simulator'

export const USER = 'anna@example.test'

export interface SignedInSimulator {
  sim: Simulator
  /** Adds the user (mailboxes, prefs, ...), logs in, reads the preferences and clears the log. */
  signIn(spec?: Record<string, unknown>): Promise<TARNELClient>
  /** Logs the same user in again with a new client, as a silent login after a lost session does; clears the log. */
  signInAgain(): Promise<TARNELClient>
  /** The requests posted since, without their ids: "<folderOpen mailbox=...>...</folderOpen>". */
  requests(): string[]
}

/** Hands an element to whoever listens on `client`, as its long poll would. */
export function deliver(client: TARNELClient, xml: string): void {
  client.dispatchAsync(elementToObject(parseXmlDocument(xml)!.documentElement))
}

export function useSignedInSimulator(): SignedInSimulator {
  const sim = useSimulator()
  let client: TARNELClient | null = null

  beforeAll(installRealEngine)
  beforeEach(() => {
    pointPageAt(sim.url)
    localStorage.clear()
  })
  afterEach(async () => {
    await runResets()
    client?.stopAsyncPoll()
    await client?.logout()
    client = null
  })

  async function signInAgain(): Promise<TARNELClient> {
    client?.stopAsyncPoll()
    client = initTARNELClient({ baseUrl: sim.url })
    await client.login(USER, 'pw')
    client.stopAsyncPoll()
    await readPrefs()
    sim.clearLog()
    return client
  }

  return {
    sim,
    async signIn(spec = {}) {
      sim.addUser({ userName: USER, password: 'pw', ...spec })
      return signInAgain()
    },
    signInAgain,
    requests() {
      return sim.log
        .filter((entry) => entry.method === 'POST' && entry.path.endsWith('/sync'))
        .map((entry) => entry.body.replace(/^<TARNEL>|<\/TARNEL>$/g, '').replace(/ id="req_\d+"/g, ''))
    },
  }
}
