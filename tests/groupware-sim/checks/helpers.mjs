// Shared steps of the simulator's tests: a fresh server per test and a few
// plain HTTP calls as a client would make them.
import { after, before, beforeEach } from 'node:test'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { createSimulator } from '../lib/simulator.mjs'

export const FIXTURE_DIST = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'dist')

/** Starts one simulator for the file and resets it before every test. */
export function useSimulator() {
  const sim = createSimulator({ distDir: FIXTURE_DIST })
  before(() => sim.start())
  after(() => sim.stop())
  beforeEach(() => sim.reset())
  return sim
}

export async function login(sim, userName, password) {
  const query = new URLSearchParams({ errorAsXML: '1', userName, password, version: '6.1', x2auth: '1', canUpdatePwd: '1' })
  const response = await fetch(`${sim.url}/TARNELLogin/?${query}`)
  const text = await response.text()
  const urlID = /urlID="([^"]+)"/.exec(text)?.[1] ?? null
  return { response, text, urlID }
}

export async function post(sim, urlID, xml) {
  const response = await fetch(`${sim.url}/Session/${urlID}/sync`, {
    method: 'POST',
    headers: { 'Content-Type': 'text/xml' },
    body: xml,
  })
  return { status: response.status, text: await response.text() }
}

export async function poll(sim, urlID, ackSeq = 0, maxWait = 20) {
  const response = await fetch(`${sim.url}/Session/${urlID}/?ackSeq=${ackSeq}&maxWait=${maxWait}&random=${Math.random()}`)
  return { status: response.status, text: await response.text() }
}

export async function control(sim, method, path, body) {
  const response = await fetch(`${sim.url}/__sim/${path}`, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  })
  return { status: response.status, json: await response.json() }
}
