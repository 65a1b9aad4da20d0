// Another user of the simulated server, speaking the protocol over plain HTTP
// outside the page, for tests of what the signed-in user receives from others.
import { request } from 'node:http'
import type { Simulator } from './simulator'

export interface ImPeer {
  userName: string
  /** Posts request elements to the peer's session and answers the server's document. */
  send(xml: string): Promise<string>
}

function call(url: string, method: 'GET' | 'POST', body = ''): Promise<string> {
  return new Promise((resolve, reject) => {
    const req = request(url, { method, headers: { 'Content-Type': 'text/xml' } }, (res) => {
      const chunks: Buffer[] = []
      res.on('data', (chunk: Buffer) => chunks.push(chunk))
      res.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')))
    })
    req.on('error', reject)
    req.end(body)
  })
}

/** Adds the user (when a spec is given, else it must exist) and logs it in. */
export async function signInPeer(sim: Simulator, userName: string, spec?: Record<string, unknown>): Promise<ImPeer> {
  if (spec) sim.addUser({ userName, password: 'pw', ...spec })
  const query = new URLSearchParams({ errorAsXML: '1', userName, password: 'pw', version: '6.1', x2auth: '1', canUpdatePwd: '1' })
  const answer = await call(`${sim.url}/TARNELLogin/?${query}`, 'GET')
  const urlID = /urlID="([^"]+)"/.exec(answer)?.[1]
  if (!urlID) throw new Error('peer login failed: ' + answer)
  return { userName, send: (xml) => call(`${sim.url}/Session/${urlID}/sync`, 'POST', `<TARNEL>${xml}</TARNEL>`) }
}

/** Stores an event or a task (its xCal text) in one of the peer's calendars or task lists, as another client would. */
export async function publishAsPeer(peer: ImPeer, mailbox: string, xcal: string): Promise<void> {
  const calendar = mailbox + '-peer'
  await peer.send(`<calendarOpen id="1" mailbox="${mailbox}" calendar="${calendar}" encrypted="false"/>`)
  const answer = await peer.send(`<calendarPublish id="2" calendar="${calendar}">${xcal}<noMIME/></calendarPublish>`)
  if (!answer.includes('calendarPublished')) throw new Error('peer publish refused: ' + answer)
}
