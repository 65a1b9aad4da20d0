// The protocol client against the simulated server, over real HTTP.
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { pointPageAt, until, useSimulator } from '../../../testing/simulator'
import { closeStandardFolders } from '../../mail/mailboxes/standardFolders'
import { getSessionState } from '../sessionState'
import { initTARNELClient, type TARNELClient, type TARNELElement } from '.'

const sim = useSimulator()
let client: TARNELClient | null = null

beforeEach(() => {
  pointPageAt(sim.url)
  localStorage.clear()
})

afterEach(async () => {
  client?.stopAsyncPoll()
  await client?.logout()
  client = null
})

function newClient(extra: Partial<Parameters<typeof initTARNELClient>[0]> = {}): TARNELClient {
  client = initTARNELClient({ baseUrl: sim.url, ...extra })
  return client
}

const posts = () => sim.log.filter((entry) => entry.method === 'POST').map((entry) => entry.body)
const polls = () => sim.log.filter((entry) => entry.method === 'GET' && entry.path.startsWith('/Session/'))

describe('logging in against the server', () => {
  it('sends the login query exactly, then reportMailboxChanges as the first request, then polls', async () => {
    sim.addUser({ userName: 'anna@example.test', password: 'p&ss w=rd', realName: 'Anna Berg' })
    const session = await newClient().login('anna@example.test', 'p&ss w=rd')
    expect(session).toMatchObject({ userName: 'anna@example.test', realName: 'Anna Berg', x2authRequired: false })

    const [loginEntry] = sim.log
    expect(loginEntry!.path).toBe('/TARNELLogin/')
    expect(loginEntry!.query).toBe('errorAsXML=1&userName=anna%40example.test&password=p%26ss+w%3Drd&version=6.1&x2auth=1&canUpdatePwd=1')
    expect(posts()[0]).toBe('<TARNEL><setSessionOption name="reportMailboxChanges" value="yes" id="req_1"/></TARNEL>')
    expect(sim.log[1]!.contentType).toBe('text/xml')
    expect(localStorage.getItem('tervalo-resume-urlid')).toBe(session.urlID)
    expect(localStorage.getItem('tervalo-resume-username')).toBe('anna@example.test')
    await until(() => polls().length > 0)
    expect(polls()[0]!.query).toBe('ackSeq=0&maxWait=20&random=2')
  })

  it("raises the server's refusal unchanged", async () => {
    sim.addUser({ userName: 'anna', password: 'right' })
    await expect(newClient().login('anna', 'wrong')).rejects.toThrow('Incorrect password or account name')
  })

  it('completes a TOTP second factor, and only then sets up the session', async () => {
    const secret = 'JBSWY3DPEHPK3PXP'
    sim.addUser({ userName: 'anna', password: 'pw', x2auth: true, totpSecret: secret })
    const c = newClient()
    const session = await c.login('anna', 'pw')
    expect(session.x2authRequired).toBe(true)
    expect(c.x2authMethods).toEqual([{ key: 'totp', humanTag: 'TOTP', humanName: 'Authenticator app' }])
    expect(posts()).toEqual([])

    await expect(c.x2AuthStart('totp')).resolves.toEqual({ user: true })
    await expect(c.x2AuthComplete('000000')).rejects.toThrow('Wrong verification code')
    await c.x2AuthComplete(sim.totp(secret))
    await c.completeLogin()
    expect(posts()).toEqual([
      '<TARNEL><x2AuthStart id="req_1">totp</x2AuthStart></TARNEL>',
      '<TARNEL><x2AuthComplete id="req_2">000000</x2AuthComplete></TARNEL>',
      `<TARNEL><x2AuthComplete id="req_3">${sim.totp(secret)}</x2AuthComplete></TARNEL>`,
      '<TARNEL><setSessionOption name="reportMailboxChanges" value="yes" id="req_4"/></TARNEL>',
    ])
    expect(sim.session(session.urlID)!.authenticated).toBe(true)
  })

  it('enrols a TOTP secret when the account has none yet', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', x2auth: true })
    const c = newClient()
    await c.login('anna', 'pw')
    await expect(c.x2AuthStart('totp')).rejects.toThrow('TOTP is not initialized yet')
    const { secret, qrBase64 } = await c.totpGenerateSecret()
    expect(secret).toMatch(/^[A-Z2-7]{32}$/)
    expect(qrBase64).toMatch(/^iVBOR/)
    await c.totpSetSecret(secret, sim.totp(secret))
    await c.completeLogin()
    expect(sim.sessions()[0]!.authenticated).toBe(true)
  })
})

describe('resuming a stored session', () => {
  it('checks the stored session and closes the five standard folders in order', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', prefs: { SentBox: 'Gesendet', JunkBox: 'Spam' } })
    const first = await newClient().login('anna', 'pw')
    if (first) client!.stopAsyncPoll()
    client = null
    sim.clearLog()

    const resumed = await newClient().resumeSession()
    expect(resumed).toMatchObject({ urlID: first.urlID, userName: 'anna', x2authRequired: false })
    expect(posts()[0]).toBe('<TARNEL><noop id="resume_test"/></TARNEL>')

    await closeStandardFolders(client!)
    expect(sim.session(first.urlID)!.closedFolders).toEqual(['INBOX-MM-1', 'Drafts-MM-1', 'Sent Items-MM-1', 'Trash-MM-1', 'Junk-MM-1'])
  })

  it('answers null for a session the server ended', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    const first = await newClient().login('anna', 'pw')
    client!.stopAsyncPoll()
    sim.endSession(first.urlID)
    expect(await newClient().resumeSession()).toBeNull()
  })
})

describe('the long poll against the server', () => {
  it('dispatches events by element name and acknowledges respSeq in the next poll', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    const seen: TARNELElement[] = []
    const c = newClient()
    c.onAsync('folderReport', (element) => seen.push(element))
    const session = await c.login('anna', 'pw')
    await until(() => polls().length === 1)
    sim.queueEvent({ session: session.urlID, xml: '<folderReport folder="INBOX-MM-1" mode="notify"><x>1</x></folderReport>', seq: 17 })
    await until(() => polls().length === 2)
    expect(seen).toEqual([{ _tagName: 'folderReport', folder: 'INBOX-MM-1', mode: 'notify', _children: [{ _tagName: 'x', _text: '1' }] }])
    expect(polls()[1]!.query).toMatch(/^ackSeq=17&maxWait=20&random=\d+$/)
  })

  it('loses the session when the poll is answered 404', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    let disconnected = 0
    const c = newClient({ onDisconnect: () => disconnected++ })
    const session = await c.login('anna', 'pw')
    await until(() => polls().length === 1)
    sim.endSession(session.urlID)
    await until(() => disconnected === 1)
    expect(c.session).toBeNull()
    expect(getSessionState()).toBe('expired')
    await expect(c.request('noop')).rejects.toThrow('Not connected')
  })
})
