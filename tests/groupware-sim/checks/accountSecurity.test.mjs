import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, poll, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, userName) {
  const { urlID } = await login(sim, userName, 'pw')
  const send = (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
  return { urlID, send }
}

/** Starts the access-rights program with the parameter and answers the data of its event. */
async function runCommand(sim, { urlID, send }, param) {
  const json = JSON.stringify({ sessionid: urlID, ...param }).replace(/&/g, '&amp;').replace(/</g, '&lt;')
  assert.match(await send(`<taskStart programName="accessrights" id="t"><param>${json}</param></taskStart>`), /<taskStarted/)
  const { text } = await poll(sim, urlID, 0, 5)
  // Unacknowledged events stay in the poll's answer; this command's is the last.
  const payload = [...text.matchAll(/<taskEvent[^>]*eventName="reportSearchResult"[^>]*>([^<]*)<\/taskEvent>/g)].at(-1)?.[1]
  const decoded = payload.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&')
  const answer = JSON.parse(decoded)
  assert.equal(answer.type, 'accessRightsData')
  assert.equal(answer.command, param.command)
  return answer.data
}

describe('the access-rights program', () => {
  const sim = useSimulator()

  it('reports shares, revokes one, keeps the send-as list and switches the login rule', async () => {
    sim.configure({ programs: ['accessrights'] })
    sim.addUser({ userName: 'bob', password: 'pw', mailboxes: { Sent: { acl: { anna: 'lrsi' } } } })
    sim.addUser({ userName: 'anna', password: 'pw', mailboxes: { Projects: { acl: { bob: 'lrs' } } }, accountAcl: [{ pattern: 'bob', rights: 'x' }] })
    const anna = await signedIn(sim, 'anna')

    assert.deepEqual(await runCommand(sim, anna, { command: 'getMyShares' }), {
      mailboxShares: [{ mailbox: 'Projects', sharedWith: [{ identity: 'bob', rights: 'lrs' }] }],
      fileShares: [],
      accountACL: [{ identity: 'bob', rights: 'x' }],
    })
    assert.deepEqual(await runCommand(sim, anna, { command: 'revokeAccess', type: 'mailbox', target: 'Projects', identity: 'bob' }), {})
    assert.deepEqual(await runCommand(sim, anna, { command: 'checkSentBoxAccess', grantor: 'bob', sentBox: 'Sent' }), { hasAccess: true })
    assert.deepEqual(await runCommand(sim, anna, { command: 'updateSendAs', allowed: 'bob,carol' }), {})
    assert.deepEqual(await runCommand(sim, anna, { command: 'getSendAsConfig' }), { allowed: ['bob', 'carol'] })
    assert.deepEqual(await runCommand(sim, anna, { command: 'setX2Auth', enabled: 'YES' }), { success: true })
    assert.deepEqual(await runCommand(sim, anna, { command: 'getX2AuthStatus' }), { enforced: true })
    assert.deepEqual(await runCommand(sim, anna, { command: 'getMyShares', sessionid: 'someone-else' }), { error: 'Invalid session' })
  })

  it('changes the account access list, makes a second-factor secret and stores the recovery address', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', accountAcl: [{ pattern: 'alice', rights: 'xc' }] })
    const { send } = await signedIn(sim, 'anna')

    assert.match(await send('<accountACLUpdate id="u"><aclElem pattern="alice" mode="clear"/><aclElem pattern="bob">j</aclElem></accountACLUpdate>'), /<response id="u"\/>/)
    assert.match(await send('<accountACLList id="l"/>'), /<accountACL[^>]*><aclElem pattern="bob">j<\/aclElem><\/accountACL>/)
    assert.match(await send('<accountACLUpdate id="u"><aclElem pattern="bob">z</aclElem></accountACLUpdate>'), /errorText="Invalid access rights: z"/)

    assert.match(await send('<runScript fileName="totp" id="s"><subKey key="op">genQRCode</subKey></runScript>'), /<base64>iVBOR/)
    assert.match(await send('<prefsRead id="p"><name>TOTP</name></prefsRead>'), /<TOTP>[A-Z2-7]{16,}<\/TOTP>/)
    await send('<prefsStore id="c"><TOTP/></prefsStore>')
    assert.match(await send('<prefsRead id="p"><name>TOTP</name></prefsRead>'), /<TOTP\/>|<TOTP><\/TOTP>/)

    assert.match(await send('<passwordModify oldPassword="wrong" recoveryEmail="me@x.test" id="r"/>'), /errorText="Incorrect old password"/)
    await send('<passwordModify oldPassword="pw" recoveryEmail="me@x.test" id="r"/>')
    assert.match(await send('<prefsRead id="p"><name>RecoverPassword</name></prefsRead>'), /<RecoverPassword>me@x.test<\/RecoverPassword>/)
    assert.ok(sim.hasPassword('anna', 'pw'))
  })
})
