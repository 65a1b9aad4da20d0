import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, poll, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, userName, bind = true) {
  const { urlID } = await login(sim, userName, 'pw')
  const send = (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
  if (bind) await send('<signalBind clientID="im-1" readIM="yes" presence="yes" id="b"/>')
  let ackSeq = 0
  const events = async () => {
    const { text } = await poll(sim, urlID, ackSeq, 0)
    ackSeq = Number(/respSeq="(\d+)"/.exec(text)?.[1] ?? ackSeq)
    return text
  }
  return { urlID, send, events }
}

function addPair(sim, im = {}) {
  sim.addUser({ userName: 'anna@x.test', password: 'pw', im: im.anna })
  sim.addUser({ userName: 'bob@x.test', password: 'pw', im: im.bob })
}

describe('instant messages', () => {
  const sim = useSimulator()

  it('relays a message under the sender\'s own account, whatever the request claims', async () => {
    addPair(sim)
    const anna = await signedIn(sim, 'anna@x.test')
    const bob = await signedIn(sim, 'bob@x.test')
    const answer = await anna.send('<sendIM peer="bob@x.test" type="chat" from="boss@x.test" id="m"><body peer="boss@x.test">hi &lt;b&gt;</body></sendIM>')
    assert.match(answer, /<response id="m"\/>/)
    assert.match(await bob.events(), /<readIM peer="anna@x.test" type="chat"><body peer="boss@x.test">hi &lt;b&gt;<\/body><\/readIM>/)
    assert.deepEqual(sim.im('anna@x.test').sent, [{ to: 'bob@x.test', type: 'chat', xml: '<body peer="boss@x.test">hi &lt;b&gt;</body>' }])
  })

  it('delivers only to sessions that bound messages, and refuses unknown or missing peers', async () => {
    addPair(sim)
    const anna = await signedIn(sim, 'anna@x.test')
    const bob = await signedIn(sim, 'bob@x.test', false)
    await anna.send('<sendIM peer="bob@x.test" id="m"><composing xmlns="http://jabber.org/protocol/chatstates"/></sendIM>')
    assert.doesNotMatch(await bob.events(), /readIM/)
    assert.match(await anna.send('<sendIM peer="nobody@x.test" id="m"><body>x</body></sendIM>'), /errorText="Unknown account: nobody@x.test"/)
    assert.match(await anna.send('<sendIM id="m"><body>x</body></sendIM>'), /errorText="Parameter peer is missing"/)
  })
})

describe('roster and presence', () => {
  const sim = useSimulator()

  it('lists the roster with the buddies\' presence and the waiting requests', async () => {
    addPair(sim, { anna: { roster: [{ jid: 'bob@x.test', name: 'Bob', groups: ['Team'] }], pending: ['carl@x.test'] }, bob: { presence: 'away', status: 'Lunch' } })
    const anna = await signedIn(sim, 'anna@x.test', false)
    const answer = await anna.send('<rosterList id="r"/>')
    assert.match(answer, /<rosterItem peer="bob@x.test" name="Bob" subscription="both" presence="away" status="Lunch" id="r"><group>Team<\/group><\/rosterItem>/)
    assert.match(answer, /<presence type="subscribe" from="carl@x.test" id="r"\/>/)
  })

  it('runs a subscription from request to acceptance, exchanging presence', async () => {
    addPair(sim)
    const anna = await signedIn(sim, 'anna@x.test')
    const bob = await signedIn(sim, 'bob@x.test')
    await anna.send('<presenceSet id="p"><presence>dnd</presence><status>Busy &amp; more</status></presenceSet>')
    await anna.send('<rosterSet peer="bob@x.test" subscription="subBoth" name="Bobby" id="s"/>')
    assert.match(await anna.events(), /<rosterItem peer="bob@x.test" name="Bobby" subscription="none" ask="subscribe"\/>/)
    assert.match(await bob.events(), /<presence type="subscribe" from="anna@x.test"\/>/)

    await bob.send('<rosterSet peer="anna@x.test" subscription="subBoth" id="s"/>')
    const annaSees = await anna.events()
    assert.match(annaSees, /<rosterItem peer="bob@x.test" name="Bobby" subscription="both"\/>/)
    assert.match(annaSees, /<presence peer="bob@x.test" type="unavailable"\/>/)
    assert.match(await bob.events(), /<presence peer="anna@x.test"><presence>dnd<\/presence><status>Busy &amp; more<\/status><\/presence>/)

    await bob.send('<presenceSet type="unavailable" id="p"/>')
    assert.match(await anna.events(), /<presence peer="bob@x.test" type="unavailable"\/>/)
    await anna.send('<rosterSet peer="bob@x.test" subscription="update" id="g"><group>A &lt;b&gt;</group></rosterSet>')
    assert.deepEqual(sim.im('anna@x.test').roster[0].groups, ['A <b>'])
    await anna.send('<rosterSet peer="bob@x.test" subscription="remove" id="r"/>')
    assert.match(await anna.events(), /<rosterItem peer="bob@x.test" name="Bobby" subscription="remove"><group>A &lt;b&gt;<\/group><\/rosterItem>/)
    assert.equal(sim.im('bob@x.test').roster[0].subscription, 'none')
  })

  it('tells the asker when a request is rejected', async () => {
    addPair(sim)
    const anna = await signedIn(sim, 'anna@x.test')
    const bob = await signedIn(sim, 'bob@x.test')
    await anna.send('<rosterSet peer="bob@x.test" subscription="subBoth" id="s"/>')
    await anna.events()
    await bob.send('<rosterSet peer="anna@x.test" subscription="unsubscribed" id="s"/>')
    assert.deepEqual(sim.im('bob@x.test').pending, [])
    const annaSees = await anna.events()
    assert.match(annaSees, /<rosterItem peer="bob@x.test" name="bob" subscription="none"\/>/)
    assert.match(annaSees, /<presence type="unsubscribed" from="bob@x.test"\/>/)
  })

  it('answers the presence of named accounts to a live session only', async () => {
    addPair(sim, { bob: { presence: 'xa', status: 'Gone' } })
    const anna = await signedIn(sim, 'anna@x.test', false)
    const ask = (session) =>
      fetch(`${sim.url}/sessionadmin.tvlq`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ session, op: 'getAccountPresence', paramType: 'json', param: '["bob@x.test","eve@x.test"]' }).toString(),
      })
    const answer = await ask(anna.urlID)
    assert.deepEqual(await answer.json(), { 'bob@x.test': { presence: ['xa', 'Gone'] }, 'eve@x.test': { error: 'unknown account' } })
    assert.equal((await ask('nope')).status, 403)
  })
})
