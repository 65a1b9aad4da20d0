import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, poll, useSimulator } from './helpers.mjs'

async function signedIn(sim) {
  sim.addUser({ userName: 'anna', password: 'secret' })
  return (await login(sim, 'anna', 'secret')).urlID
}

describe('the long poll', () => {
  const sim = useSimulator()

  it('answers queued events at once, with respSeq of the last one, and drops what was acknowledged', async () => {
    const urlID = await signedIn(sim)
    sim.queueEvent({ session: urlID, xml: '<folderReport folder="INBOX-MM-1" mode="notify"/>', seq: 16 })
    sim.queueEvent({ session: urlID, xml: '<presence from="bob@example.test"/>' })
    const first = await poll(sim, urlID, 0)
    assert.equal(first.status, 200)
    assert.match(first.text, /<TARNEL respSeq="17"><folderReport folder="INBOX-MM-1" mode="notify"\/><presence from="bob@example.test"\/><\/TARNEL>$/)
    sim.configure({ pollMaxWaitMs: 50 })
    const again = await poll(sim, urlID, 17)
    assert.match(again.text, /<TARNEL respSeq="17"\/>$/)
  })

  it('holds the poll until an event arrives', async () => {
    const urlID = await signedIn(sim)
    const started = Date.now()
    const pending = poll(sim, urlID, 0, 5)
    setTimeout(() => sim.queueEvent({ user: 'anna', xml: '<mailboxModified mailbox="INBOX"/>' }), 150)
    const { text } = await pending
    assert.match(text, /<TARNEL respSeq="1"><mailboxModified mailbox="INBOX"\/><\/TARNEL>$/)
    assert.ok(Date.now() - started >= 140)
  })

  it('ends the wait with an empty answer after the shorter test wait', async () => {
    const urlID = await signedIn(sim)
    sim.configure({ pollMaxWaitMs: 100 })
    const started = Date.now()
    const { status, text } = await poll(sim, urlID, 0, 20)
    assert.equal(status, 200)
    assert.match(text, /<TARNEL respSeq="0"\/>$/)
    assert.ok(Date.now() - started < 2000)
  })

  it('answers 404 for an ended session, also to a poll that was waiting', async () => {
    const urlID = await signedIn(sim)
    const waiting = poll(sim, urlID, 0, 5)
    setTimeout(() => sim.endSession(urlID), 50)
    assert.equal((await waiting).status, 404)
    assert.equal((await poll(sim, urlID)).status, 404)
    assert.equal((await poll(sim, 'unknown')).status, 404)
  })

  it('serves injected faults in order: a status, then a dropped connection', async () => {
    const urlID = await signedIn(sim)
    sim.configure({ pollFaults: [{ status: 503 }, { drop: true }], pollMaxWaitMs: 10 })
    assert.equal((await poll(sim, urlID)).status, 503)
    await assert.rejects(poll(sim, urlID))
    assert.equal((await poll(sim, urlID)).status, 200)
  })
})
