import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { totpCode } from '../lib/totp.mjs'
import { login, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, spec = {}) {
  sim.addUser({ userName: 'anna', password: 'secret', ...spec })
  const { urlID } = await login(sim, 'anna', 'secret')
  return urlID
}

describe('requests posted to a session', () => {
  const sim = useSimulator()

  it('closes every request with a response carrying its id, and its data elements carry it too', async () => {
    const urlID = await signedIn(sim, { status: { mailboxSize: 10, encryptedMailboxesAllowed: true } })
    const { status, text } = await post(
      sim,
      urlID,
      '<TARNEL><setSessionOption name="reportMailboxChanges" value="yes" id="req_1"/><readStatus id="req_2"/></TARNEL>',
    )
    assert.equal(status, 200)
    assert.match(
      text,
      /<TARNEL><response id="req_1"\/><readStatus mailboxSize="10" mailboxQuota="0" messagesTotal="0" messagesUnread="0" id="req_2"><EncryptedMailboxesAllowed>YES<\/EncryptedMailboxesAllowed><\/readStatus><response id="req_2"\/><\/TARNEL>$/,
    )
    assert.deepEqual(sim.session(urlID).options, { reportMailboxChanges: 'yes' })
  })

  it('answers a refused or unknown request with errorText and goes on with the next', async () => {
    const urlID = await signedIn(sim)
    const { text } = await post(sim, urlID, '<TARNEL><fooBar id="req_1"/><noop id="req_2"/></TARNEL>')
    assert.match(text, /<response id="req_1" errorText="Unknown request: fooBar" errorNum="501"\/><response id="req_2"\/>/)
  })

  it('answers a malformed document with an error, not a crash', async () => {
    const urlID = await signedIn(sim)
    const { status, text } = await post(sim, urlID, '<TARNEL><noop id="req_1"></TARNEL>')
    assert.equal(status, 200)
    assert.match(text, /errorText="Malformed request: mismatched end tag TARNEL for noop/)
  })

  it('answers 404 for an unknown session and for one ended by bye, and the given status for an ended one', async () => {
    assert.equal((await post(sim, 'nope', '<TARNEL><noop id="req_1"/></TARNEL>')).status, 404)
    const urlID = await signedIn(sim)
    const bye = await post(sim, urlID, '<TARNEL><bye id="req_1"/></TARNEL>')
    assert.match(bye.text, /<response id="req_1"\/>/)
    await new Promise((done) => setImmediate(done))
    assert.equal((await post(sim, urlID, '<TARNEL><noop id="req_2"/></TARNEL>')).status, 404)
    const other = await signedIn(sim)
    sim.endSession(other, 550)
    assert.equal((await post(sim, other, '<TARNEL><noop id="req_1"/></TARNEL>')).status, 550)
  })

  it('serves injected faults: an HTML error page, then a dropped connection', async () => {
    const urlID = await signedIn(sim)
    sim.configure({ syncFaults: [{ status: 500 }, { drop: true }] })
    const page = await post(sim, urlID, '<TARNEL><noop id="req_1"/></TARNEL>')
    assert.equal(page.status, 500)
    assert.match(page.text, /<html>/)
    await assert.rejects(post(sim, urlID, '<TARNEL><noop id="req_2"/></TARNEL>'))
    assert.equal((await post(sim, urlID, '<TARNEL><noop id="req_3"/></TARNEL>')).status, 200)
  })
})

describe('the second factor', () => {
  const sim = useSimulator()

  it('completes with the current TOTP code and refuses a wrong one', async () => {
    const secret = 'JBSWY3DPEHPK3PXP'
    const urlID = await signedIn(sim, { x2auth: true, totpSecret: secret })
    const start = await post(sim, urlID, '<TARNEL><x2AuthStart id="req_1">totp</x2AuthStart></TARNEL>')
    assert.match(start.text, /<x2AuthStart user="1" id="req_1"\/>/)
    const wrong = await post(sim, urlID, '<TARNEL><x2AuthComplete id="req_2">000000x</x2AuthComplete></TARNEL>')
    assert.match(wrong.text, /errorText="Wrong verification code"/)
    await post(sim, urlID, `<TARNEL><x2AuthComplete id="req_3">${totpCode(secret)}</x2AuthComplete></TARNEL>`)
    assert.equal(sim.session(urlID).authenticated, true)
  })

  it('enrols a new TOTP secret when the account has none', async () => {
    const urlID = await signedIn(sim, { x2auth: true })
    const start = await post(sim, urlID, '<TARNEL><x2AuthStart id="req_1">totp</x2AuthStart></TARNEL>')
    assert.match(start.text, /errorText="TOTP is not initialized yet"/)
    const generated = await post(sim, urlID, '<TARNEL><totpGenerateSecret id="req_2"/></TARNEL>')
    const secret = /secret="([A-Z2-7]+)"/.exec(generated.text)[1]
    assert.match(generated.text, /<totpSecret secret="[A-Z2-7]+" id="req_2">iVBOR/)
    const set = await post(sim, urlID, `<TARNEL><totpSetSecret secret="${secret}" code="${totpCode(secret)}" id="req_3"/></TARNEL>`)
    assert.doesNotMatch(set.text, /errorText/)
    assert.equal(sim.session(urlID).authenticated, true)
    assert.equal(sim.state.users.get('anna').totpSecret, secret)
  })

  it('delivers a code out of band for a background method', async () => {
    const urlID = await signedIn(sim, { x2auth: true, x2authMethods: [{ key: 'email', address: 'a@example.test' }] })
    const start = await post(sim, urlID, '<TARNEL><x2AuthStart id="req_1">email</x2AuthStart></TARNEL>')
    assert.match(start.text, /<x2AuthStart background="1" id="req_1"\/>/)
    const code = sim.session(urlID).pendingCode
    await post(sim, urlID, `<TARNEL><x2AuthComplete id="req_2">${code}</x2AuthComplete></TARNEL>`)
    assert.equal(sim.session(urlID).authenticated, true)
  })
})

describe('preferences, tasks and server-side HTTP calls', () => {
  const sim = useSimulator()

  it('stores preferences and reads them back, a structured one replaced whole', async () => {
    const urlID = await signedIn(sim, {
      prefs: { DraftsBox: 'Entwürfe', MailboxesSort: '<MailboxesSort><subKey key="Old"/></MailboxesSort>' },
    })
    await post(
      sim,
      urlID,
      '<TARNEL><prefsStore id="req_1"><MailboxesSort><subKey key="A &amp; B"><subKey key="field">From</subKey><subKey key="order">asc</subKey></subKey></MailboxesSort><Language>de</Language></prefsStore></TARNEL>',
    )
    const { text } = await post(sim, urlID, '<TARNEL><prefsRead id="req_2"/></TARNEL>')
    assert.match(
      text,
      /<prefs id="req_2"><DraftsBox>Entwürfe<\/DraftsBox><MailboxesSort><subKey key="A &amp; B"><subKey key="field">From<\/subKey><subKey key="order">asc<\/subKey><\/subKey><\/MailboxesSort><Language>de<\/Language><\/prefs>/,
    )
  })

  it('refuses a store naming a locked preference and keeps every preference of that request unstored', async () => {
    const urlID = await signedIn(sim, { prefs: { RealName: 'Anna' }, lockedPrefs: ['Language'] })
    const refused = await post(sim, urlID, '<TARNEL><prefsStore id="req_1"><RealName>Ann</RealName><Language>de</Language></prefsStore></TARNEL>')
    assert.match(refused.text, /errorText="The preference Language is locked by the administrator"/)
    const { text } = await post(sim, urlID, '<TARNEL><prefsRead id="req_2"/></TARNEL>')
    assert.match(text, /<prefs id="req_2"><RealName>Anna<\/RealName><\/prefs>/)
  })

  it('reads one preference by name, and none when the account lacks it', async () => {
    const urlID = await signedIn(sim, {
      prefs: { DraftsBox: 'Entwürfe', MessageTags: '<MessageTags><subKey key="$Label2"><subKey key="title">Clients</subKey></subKey></MessageTags>' },
    })
    const { text } = await post(sim, urlID, '<TARNEL><prefsRead name="MessageTags" id="req_1"/><prefsRead name="Nothing" id="req_2"/></TARNEL>')
    assert.match(
      text,
      /<prefs id="req_1"><MessageTags><subKey key="\$Label2"><subKey key="title">Clients<\/subKey><\/subKey><\/MessageTags><\/prefs><response id="req_1"\/><prefs id="req_2"\/>/,
    )
  })

  it('starts only installed task programs; the search program announces its task and reports its end', async () => {
    const urlID = await signedIn(sim)
    sim.configure({ programs: ['multimailboxsearch'] })
    const missing = await post(sim, urlID, '<TARNEL><taskStart programName="filesindex" id="req_1"><param>{}</param></taskStart></TARNEL>')
    assert.match(missing.text, /errorText="Program filesindex not found"/)
    const started = await post(sim, urlID, '<TARNEL><taskStart programName="multimailboxsearch" id="req_2"><param>{}</param></taskStart></TARNEL>')
    assert.match(started.text, /<taskStarted taskID="1" programName="multimailboxsearch" id="req_2"\/>/)
    await new Promise((done) => setImmediate(done))
    assert.equal(sim.session(urlID).pendingEvents, 2)
  })

  it('answers retrieveURL from the test table with the body in Base64', async () => {
    const urlID = await signedIn(sim)
    sim.configure({ urls: { 'http://meet.test/api': { responseCode: 201, responseText: 'Created', body: '{"ok":true}' } } })
    const { text } = await post(sim, urlID, '<TARNEL><retrieveURL url="http://meet.test/api" timeout="5" id="req_1"/></TARNEL>')
    const base64 = Buffer.from('{"ok":true}').toString('base64')
    assert.match(text, new RegExp(`<retrievedURL responseCode="201" responseText="Created" id="req_1"><base64>${base64}</base64></retrievedURL>`))
    const unknown = await post(sim, urlID, '<TARNEL><retrieveURL url="http://elsewhere.test/" id="req_2"/></TARNEL>')
    assert.match(unknown.text, /errorText="Cannot retrieve http:\/\/elsewhere.test\/"/)
  })

  it('refuses a retrieveURL it could not make, and keeps the form of those it made', async () => {
    const urlID = await signedIn(sim)
    sim.configure({ urls: { 'https://bridge.test/convert-to-pdf': { body: '{}' } } })
    const refusals = [
      ['', 'Parameter url is missing'],
      ['url="file:///etc/passwd"', 'Invalid URL file:///etc/passwd'],
      ['url="https://bridge.test/convert-to-pdf" timeout="soon"', 'Invalid timeout soon'],
      ['url="https://bridge.test/convert-to-pdf" timeout="0"', 'Invalid timeout 0'],
      ['url="https://bridge.test/convert-to-pdf" Content-Subtype="json"', 'Parameter Content-Type is missing'],
    ]
    for (const [attrs, errorText] of refusals) {
      const { text } = await post(sim, urlID, `<TARNEL><retrieveURL ${attrs} id="r"/></TARNEL>`)
      assert.match(text, new RegExp(`errorText="${errorText}"`), attrs)
    }
    await post(
      sim,
      urlID,
      '<TARNEL><retrieveURL url="https://bridge.test/convert-to-pdf" timeout="15" Content-Type="application" Content-Subtype="json" id="r">' +
        '<body>{"html":"&lt;b&gt;A &amp; B&lt;/b&gt;"}</body><supplFields><field name="X-Trace">7</field></supplFields></retrieveURL></TARNEL>',
    )
    assert.deepEqual(sim.retrievals('anna'), [
      { url: 'https://bridge.test/convert-to-pdf', timeout: 15, method: 'POST', contentType: 'application/json', body: '{"html":"<b>A & B</b>"}', headers: { 'X-Trace': '7' } },
    ])
  })

  it('remembers which folders a client closed, in order', async () => {
    const urlID = await signedIn(sim)
    await post(sim, urlID, '<TARNEL><folderClose folder="INBOX-MM-1" id="req_1"/><folderClose folder="Drafts-MM-1" id="req_2"/></TARNEL>')
    assert.deepEqual(sim.session(urlID).closedFolders, ['INBOX-MM-1', 'Drafts-MM-1'])
  })
})
