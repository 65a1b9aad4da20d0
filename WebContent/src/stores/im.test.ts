// The store "im" against the simulated server: another signed-in user sends
// messages and answers subscriptions through the server, which relays them to
// the page by the long poll.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { getAccountPresence } from '../services/contacts/chat/protocol'
import type { TARNELClient } from '../services/core/tarnel'
import { signInPeer } from '../testing/imPeer'
import { deliver, USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { until } from '../testing/simulator'
import { useImStore } from './im'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()
const BOB = 'bob@example.test'

beforeEach(() => setActivePinia(createPinia()))
afterEach(() => vi.useRealTimers())

/** Signs in with Bob on the roster (online unless told) and starts the long poll. */
async function signInWithBob(bob: Record<string, unknown> = { presence: 'online' }): Promise<TARNELClient> {
  const client = await signIn({ im: { roster: [{ jid: BOB, name: 'Bob' }] } })
  sim.addUser({ userName: BOB, password: 'pw', im: { roster: [{ jid: USER }], ...bob } })
  client.startAsyncPoll()
  return client
}

describe('store "im": roster and presence', () => {
  it('binds the events, goes online and loads the roster with the waiting requests', async () => {
    await signIn({
      im: {
        roster: [
          { jid: 'zed@example.test', name: 'Zed' },
          { jid: 'amy@example.test', name: 'Amy' },
          { jid: 'carl@example.test', subscription: 'none', groups: ['Team'] },
          { jid: 'dora@example.test', name: 'Dora' },
        ],
        pending: ['eve@example.test'],
      },
    })
    for (const [jid, presence] of [
      ['zed@example.test', 'on-phone'],
      ['amy@example.test', 'online'],
      ['dora@example.test', 'online'],
    ]) {
      sim.addUser({ userName: jid, password: 'pw', im: { presence, roster: [{ jid: USER }] } })
    }
    const im = useImStore()
    await im.initialize()

    const sent = requests()
    expect(sent[0]).toMatch(/^<signalBind clientID="im-\d+" readIM="yes" presence="yes"\/>$/)
    expect(sent[1]).toBe('<presenceSet><presence>online</presence><status/></presenceSet>')
    expect(sim.im(USER)?.presence).toBe('online')
    expect(im.initialized).toBe(true)
    // On the phone comes before online; equal presence goes by name.
    expect(im.onlineBuddies.map((buddy) => buddy.name)).toEqual(['Zed', 'Amy', 'Dora'])
    expect(im.offlineBuddies).toEqual([
      { jid: 'carl@example.test', name: 'carl', groups: ['Team'], presence: 'offline', statusText: '', subscription: 'none' },
    ])
    expect(im.subscriptionRequests.map((request) => [request.jid, request.name])).toEqual([['eve@example.test', 'eve']])

    await im.initialize()
    expect(requests()).toHaveLength(3)
  })

  it('leaves the roster empty and still initialises when the server refuses everything', async () => {
    await signIn()
    sim.configure({
      requestFaults: [
        { request: 'signalBind', errorText: 'No IM service' },
        { request: 'presenceSet', errorText: 'No IM service' },
        { request: 'rosterList', errorText: 'No IM service' },
      ],
    })
    const im = useImStore()
    await im.initialize()
    expect(im.initialized).toBe(true)
    expect(im.buddies.size).toBe(0)
  })

  it("follows a buddy's presence as the server relays it", async () => {
    const client = await signInWithBob({})
    const im = useImStore()
    await im.initialize()
    const bob = await signInPeer(sim, BOB)
    await bob.send('<presenceSet><presence>away</presence><status>Back at 3 &lt;pm&gt;</status></presenceSet>')
    await until(() => im.buddies.get(BOB)?.presence === 'away')
    expect(im.buddies.get(BOB)?.statusText).toBe('Back at 3 <pm>')

    await bob.send('<presenceSet type="unavailable"><status/></presenceSet>')
    await until(() => im.buddies.get(BOB)?.presence === 'offline')
    expect(im.buddies.get(BOB)?.statusText).toBe('')
    expect(im.offlineBuddies.map((buddy) => buddy.jid)).toEqual([BOB])

    deliver(client, '<presence peer="bob@example.test" type="unavailable"><status>On leave</status></presence>')
    expect(im.buddies.get(BOB)?.statusText).toBe('On leave')
  })

  it.each([
    ['no type and no presence child', '<presence peer="bob@example.test"/>', 'online', ''],
    ['the show attribute', '<presence from="bob@example.test" show="xa" status="Out"/>', 'xa', 'Out'],
    ['the presence attribute before show', '<presence jid="bob@example.test" presence="busy" show="xa"/>', 'busy', ''],
    ['a presence child', '<presence peer="bob@example.test"><presence>dnd</presence><status>Call</status></presence>', 'dnd', 'Call'],
    ['an unknown type', '<presence peer="bob@example.test" type="probe"/>', 'offline', ''],
  ])('reads a presence from %s', async (_case, xml, presence, statusText) => {
    const client = await signInWithBob()
    const im = useImStore()
    await im.initialize()
    deliver(client, xml)
    expect(im.buddies.get(BOB)).toMatchObject({ presence, statusText, name: 'Bob' })
  })

  it('adds a stranger whose presence arrives with subscription "both", and ignores presence without an address', async () => {
    const client = await signIn()
    const im = useImStore()
    await im.initialize()
    deliver(client, '<presence peer="x@example.test" show="away"/>')
    deliver(client, '<presence show="away"/>')
    expect([...im.buddies.values()]).toEqual([
      { jid: 'x@example.test', name: 'x', groups: [], presence: 'away', statusText: '', subscription: 'both' },
    ])
  })

  it('asks a user to subscribe, who accepts; the roster changes only as the server reports', async () => {
    const client = await signIn()
    sim.addUser({ userName: BOB, password: 'pw' })
    client.startAsyncPoll()
    const im = useImStore()
    await im.initialize()

    await im.addBuddy(BOB, 'Bobby', 'Work & Play')
    expect(requests().at(-1)).toBe(
      '<rosterSet peer="bob@example.test" subscription="subBoth" name="Bobby"><group>Work &amp; Play</group></rosterSet>',
    )
    await until(() => im.pendingOutgoingSubscriptions.length === 1)
    expect(im.buddies.get(BOB)).toMatchObject({ name: 'Bobby', subscription: 'none', ask: 'subscribe', groups: ['Work & Play'] })

    const bob = await signInPeer(sim, BOB)
    await bob.send('<signalBind readIM="yes" presence="yes"/>')
    await bob.send('<presenceSet><presence>online</presence><status/></presenceSet>')
    await bob.send('<rosterSet peer="anna@example.test" subscription="subBoth"/>')
    await until(() => im.buddies.get(BOB)?.presence === 'online')
    expect(im.buddies.get(BOB)).toMatchObject({ subscription: 'both', ask: undefined })
    expect(im.pendingOutgoingSubscriptions).toEqual([])

    await im.changeBuddyGroup(BOB, 'Friends')
    await until(() => im.buddies.get(BOB)?.groups[0] === 'Friends')
    await im.removeBuddy(BOB)
    await until(() => !im.buddies.has(BOB))
    expect(sim.im(USER)?.roster).toEqual([])
  })

  it('takes requests from others, once each, and answers them', async () => {
    const client = await signIn()
    client.startAsyncPoll()
    const im = useImStore()
    await im.initialize()
    const carl = await signInPeer(sim, 'carl@example.test', {})
    const dora = await signInPeer(sim, 'dora@example.test', {})
    await carl.send('<rosterSet peer="anna@example.test" subscription="subBoth"/>')
    await dora.send('<rosterSet peer="anna@example.test" subscription="subBoth"/>')
    await until(() => im.subscriptionRequests.length === 2)
    deliver(client, '<presence type="subscribe" from="carl@example.test"/>')
    expect(im.subscriptionRequests.map((request) => request.jid)).toEqual(['carl@example.test', 'dora@example.test'])

    await im.acceptSubscription('carl@example.test')
    await im.rejectSubscription('dora@example.test')
    expect(im.subscriptionRequests).toEqual([])
    expect(requests().slice(-2)).toEqual([
      '<rosterSet peer="carl@example.test" subscription="subBoth"/>',
      '<rosterSet peer="dora@example.test" subscription="unsubscribed"/>',
    ])
    await until(() => im.buddies.get('carl@example.test')?.subscription === 'both')
    expect(sim.im('carl@example.test')?.roster[0]).toMatchObject({ jid: USER, subscription: 'both' })
    expect(sim.im('dora@example.test')?.roster[0]).toMatchObject({ jid: USER, ask: '' })

    // A request the server withdraws (subscription "none") leaves the list.
    deliver(client, '<presence type="subscribe" from="eve@example.test"/>')
    deliver(client, '<rosterItem peer="eve@example.test" subscription="none"/>')
    expect(im.subscriptionRequests).toEqual([])
    expect(im.buddies.get('eve@example.test')).toMatchObject({ name: 'eve', subscription: 'none', presence: 'offline' })
  })

  it('answers the presence of named accounts, and an empty map on any failure', async () => {
    const client = await signIn()
    sim.addUser({ userName: BOB, password: 'pw', im: { presence: 'away', status: 'Lunch' } })
    const known = await getAccountPresence([BOB, 'nobody@example.test'])
    expect([...known]).toEqual([[BOB, { presence: 'away', status: 'Lunch' }]])
    expect((await getAccountPresence([])).size).toBe(0)
    const post = sim.log.at(-1)!
    expect(post.path).toBe('/sessionadmin.tvlq')
    expect(new URLSearchParams(post.body).get('param')).toBe(JSON.stringify([BOB, 'nobody@example.test']))

    sim.endSession(client.getSessionId(), 404)
    expect((await getAccountPresence([BOB])).size).toBe(0)
  })
})

describe('store "im": chats', () => {
  it('receives a message from another user under that user, escaped markup kept as text', async () => {
    await signInWithBob()
    const im = useImStore()
    await im.initialize()
    const bob = await signInPeer(sim, BOB)
    await bob.send(
      '<sendIM peer="anna@example.test" type="chat" from="boss@example.test"><body>&lt;img src=x onerror=alert(1)&gt; hi</body></sendIM>',
    )
    await until(() => im.chats.get(BOB)?.messages.length === 1)
    expect(im.chats.has('boss@example.test')).toBe(false)
    const chat = im.chats.get(BOB)!
    expect(chat.messages[0]).toMatchObject({
      from: BOB,
      to: '',
      body: '<img src=x onerror=alert(1)> hi',
      incoming: true,
      delivered: true,
      read: false,
    })
    // The chat and its pop-up carry the roster's name of the buddy.
    expect(chat).toMatchObject({ name: 'Bob', unread: 1, lastMessage: '<img src=x onerror=alert(1)> hi' })
    expect(im.chatNotifications).toMatchObject([{ peer: BOB, name: 'Bob', body: '<img src=x onerror=alert(1)> hi' }])
    expect(im.totalUnread).toBe(1)

    im.selectChat(BOB)
    expect(im.chats.get(BOB)?.unread).toBe(0)
    await bob.send('<sendIM peer="anna@example.test" type="chat"><body>while open</body></sendIM>')
    await until(() => im.chats.get(BOB)?.messages.length === 2)
    expect(im.chats.get(BOB)?.unread).toBe(0)
    expect(im.chatNotifications).toHaveLength(1)
  })

  it('sends a message escaped, marks it delivered, and on failure leaves it unmarked and fails', async () => {
    await signInWithBob()
    const im = useImStore()
    const message = await im.sendMessage(BOB, 'a </body><body>b & "c"')
    expect(requests().at(-1)).toBe(
      '<sendIM peer="bob@example.test" type="chat"><body>a &lt;/body&gt;&lt;body&gt;b &amp; &quot;c&quot;</body></sendIM>',
    )
    expect(sim.im(USER)?.sent).toEqual([{ to: BOB, type: 'chat', xml: '<body>a &lt;/body&gt;&lt;body&gt;b &amp; "c"</body>' }])
    expect(message).toMatchObject({ from: '', to: BOB, incoming: false, pending: false, delivered: true })
    expect(message.id).toMatch(/^msg-\d+-\d+$/)

    sim.configure({ requestFaults: [{ request: 'sendIM', errorText: 'Recipient unreachable' }] })
    await expect(im.sendMessage(BOB, 'second')).rejects.toThrow('Recipient unreachable')
    const chat = im.chats.get(BOB)!
    expect(chat.messages.map((entry) => [entry.body, entry.pending, entry.delivered])).toEqual([
      ['a </body><body>b & "c"', false, true],
      ['second', false, false],
    ])
    expect(chat.lastMessage).toBe('second')
  })

  it('shows typing from chat-state notices, which end with a pause, a text or after 10 s', async () => {
    await signInWithBob()
    const im = useImStore()
    await im.initialize()
    const bob = await signInPeer(sim, BOB)
    await bob.send('<sendIM peer="anna@example.test"><composing xmlns="http://jabber.org/protocol/chatstates"/></sendIM>')
    await until(() => im.chats.get(BOB)?.composing === true)
    await bob.send('<sendIM peer="anna@example.test"><paused xmlns="http://jabber.org/protocol/chatstates"/></sendIM>')
    await until(() => im.chats.get(BOB)?.composing === false)
    await bob.send('<sendIM peer="anna@example.test"><composing/><body>not shown</body></sendIM>')
    await until(() => im.chats.get(BOB)?.composing === true)
    expect(im.chats.get(BOB)?.messages).toEqual([])
    await bob.send('<sendIM peer="anna@example.test"><body>done</body></sendIM>')
    await until(() => im.chats.get(BOB)?.messages.length === 1)
    expect(im.chats.get(BOB)?.composing).toBe(false)

    await im.sendComposing(BOB)
    await im.sendPaused(BOB)
    expect(requests().slice(-2)).toEqual([
      '<sendIM peer="bob@example.test"><composing xmlns="http://jabber.org/protocol/chatstates"/></sendIM>',
      '<sendIM peer="bob@example.test"><paused xmlns="http://jabber.org/protocol/chatstates"/></sendIM>',
    ])
    sim.configure({ requestFaults: [{ request: 'sendIM', errorText: 'down' }] })
    await expect(im.sendComposing(BOB)).resolves.toBeUndefined()
  })

  it('stops showing typing 10 s after the last notice', async () => {
    const client = await signInWithBob()
    const im = useImStore()
    await im.initialize()
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    deliver(client, '<readIM peer="bob@example.test"><composing/></readIM>')
    vi.advanceTimersByTime(9000)
    deliver(client, '<readIM peer="bob@example.test"><composing/></readIM>')
    vi.advanceTimersByTime(9000)
    expect(im.chats.get(BOB)?.composing).toBe(true)
    vi.advanceTimersByTime(1000)
    expect(im.chats.get(BOB)?.composing).toBe(false)
  })

  it.each([
    ['a body child', '<readIM peer="bob@example.test"><body>from child</body></readIM>', 'from child'],
    ['the element text', '<readIM from="bob@example.test">  own text </readIM>', 'own text'],
    ['the body attribute without tags', '<readIM peer="bob@example.test" body="&lt;b&gt;bold&lt;/b&gt; &lt;script&gt;x"/>', 'bold x'],
  ])('reads an incoming text from %s', async (_case, xml, body) => {
    const client = await signInWithBob()
    const im = useImStore()
    await im.initialize()
    deliver(client, xml)
    deliver(client, '<readIM><body>no peer</body></readIM>')
    expect(im.chats.get(BOB)?.messages.map((message) => message.body)).toEqual([body])
    expect(im.chats.size).toBe(1)
  })

  it('lists a repeated text once within 60 s and twice after 61 s; a muted chat counts but does not notify', async () => {
    const client = await signInWithBob()
    const im = useImStore()
    await im.initialize()
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-03-01T10:00:00Z') })
    deliver(client, '<readIM peer="bob@example.test"><body>ping</body></readIM>')
    vi.setSystemTime(new Date('2026-03-01T10:00:59Z'))
    deliver(client, '<readIM peer="bob@example.test"><body>ping</body></readIM>')
    expect(im.chats.get(BOB)?.messages).toHaveLength(1)
    vi.setSystemTime(new Date('2026-03-01T10:01:01Z'))
    deliver(client, '<readIM peer="bob@example.test"><body>ping</body></readIM>')
    expect(im.chats.get(BOB)?.messages).toHaveLength(2)

    im.toggleMute(BOB)
    deliver(client, '<readIM peer="bob@example.test"><body>quiet</body></readIM>')
    expect(im.chats.get(BOB)?.unread).toBe(3)
    expect(im.chatNotifications.map((notification) => notification.body)).toEqual(['ping', 'ping'])
    im.dismissChatNotification(0)
    expect(im.chatNotifications).toHaveLength(1)
  })

  it('keeps chats pinned first, then newest first, and forgets a deleted active chat', async () => {
    await signIn()
    const im = useImStore()
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-03-01T10:00:00Z') })
    im.getOrCreateChat('a@example.test', 'A')
    vi.setSystemTime(new Date('2026-03-01T10:05:00Z'))
    im.getOrCreateChat('b@example.test')
    vi.setSystemTime(new Date('2026-03-01T10:10:00Z'))
    im.startChat({ jid: 'c@example.test', name: 'C', groups: [], presence: 'online', statusText: '', subscription: 'both' })
    expect(im.sortedChats.map((chat) => chat.name)).toEqual(['C', 'b', 'A'])
    im.togglePin('a@example.test')
    expect(im.sortedChats.map((chat) => chat.name)).toEqual(['A', 'C', 'b'])
    expect(im.activeChat).toBe('c@example.test')
    im.deleteChat('c@example.test')
    expect(im.activeChat).toBeNull()
    expect(im.sortedChats.map((chat) => chat.name)).toEqual(['A', 'b'])
  })

  it('binds the new session of a silent login, keeping the chats, and hears the old client no more', async () => {
    const first = await signInWithBob()
    const im = useImStore()
    await im.initialize()
    deliver(first, '<readIM peer="bob@example.test"><body>before</body></readIM>')

    const second = await signInAgain()
    await im.initialize()
    const sent = requests()
    expect(sent[0]).toMatch(/^<signalBind clientID="im-\d+" readIM="yes" presence="yes"\/>$/)
    // The presence store announces the user's own choice in the new session.
    expect(sent.slice(1)).toEqual(['<rosterList/>'])
    await im.initialize()
    expect(requests()).toHaveLength(2)

    deliver(first, '<readIM peer="bob@example.test"><body>stale</body></readIM>')
    deliver(second, '<readIM peer="bob@example.test"><body>after</body></readIM>')
    expect(im.chats.get(BOB)?.messages.map((message) => message.body)).toEqual(['before', 'after'])
  })

  it('hears nothing and holds nothing after the logout reset', async () => {
    const client = await signInWithBob()
    const im = useImStore()
    await im.initialize()
    deliver(client, '<readIM peer="bob@example.test"><composing/></readIM>')
    im.reset()
    deliver(client, '<readIM peer="bob@example.test"><body>late</body></readIM>')
    deliver(client, '<presence type="subscribe" from="eve@example.test"/>')
    expect(im.chats.size).toBe(0)
    expect(im.buddies.size).toBe(0)
    expect(im.subscriptionRequests).toEqual([])
    expect(im.initialized).toBe(false)
  })
})
