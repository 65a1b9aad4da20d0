// The chat screen in a browser against the simulated server: two signed-in users chat (typing
// shown, a pop-up on another screen answered from the pop-up, unread counts), and a conversation's
// history is read from its file step by step, one step each time the chat is opened.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS } from './harness.mjs'

const sim = useSimulator()

const ANNA = 'anna@example.test'
const BOB = 'bob@example.test'

async function addUsers() {
  await sim.addUser({ userName: ANNA, password: 'pw', realName: 'Anna Berg', im: { roster: [{ jid: BOB, name: 'Bob Stone' }] } })
  await sim.addUser({ userName: BOB, password: 'pw', realName: 'Bob Stone', im: { roster: [{ jid: ANNA, name: 'Anna Berg' }] } })
}

async function signedIn(userName, route, viewport = { width: 1920, height: 900 }) {
  const browser = await openBrowser({ viewport })
  await signIn(browser.page, sim, { userName, password: 'pw', route })
  return browser.page
}

const putFile = (user, path, text) => sim.control('POST', '/__sim/files', { user, path, base64: Buffer.from(text).toString('base64') })

describe('chatting', () => {
  it('sends between two users with typing shown, and answers from a pop-up on another screen', async () => {
    await addUsers()
    const anna = await signedIn(ANNA, '/chat')
    const bob = await signedIn(BOB, '/contacts')
    // The server hands a message only to sessions bound to hear it, which Bob's layout does on its
    // own time after the view is shown; a message sent before that is not his pop-up's to show.
    const bobListens = async () => (await sim.sessions()).some((s) => s.userName === BOB && s.imSignals.includes('readIM'))
    await eventually(bobListens, 'Bob to listen for messages')
    await anna.locator(`[data-chat-buddy="${BOB}"]`).click()
    await anna.getByRole('heading', { name: 'Bob Stone' }).waitFor()

    const field = anna.getByRole('textbox', { name: 'Type a message...' })
    await field.fill('Hello Bob <b>not bold</b>')
    await field.press('Enter')
    await anna.locator('[data-chat-messages] [data-incoming=false]', { hasText: 'Hello Bob' }).getByText('✓').waitFor()

    // Bob is on the contacts screen: the message comes as a pop-up there.
    const popup = bob.locator(`[data-chat-popup="${ANNA}"]`)
    await popup.waitFor()
    assert.equal(await popup.locator('[data-popup-body]').innerText(), 'Hello Bob <b>not bold</b>')
    assert.match(await popup.innerText(), /Anna Berg/, "the pop-up names the sender as Bob's roster does")
    await screenshot(bob, 'chat-popup-1920')
    await popup.getByRole('textbox', { name: 'Reply...' }).fill('Hi Anna')
    await popup.getByRole('textbox', { name: 'Reply...' }).press('Enter')
    await popup.waitFor({ state: 'detached' })
    await anna.locator('[data-chat-messages] [data-incoming=true]', { hasText: 'Hi Anna' }).waitFor()

    // Bob opens the chat and types: Anna sees it.
    await bob.goto(`${sim.url}/#/chat`)
    await bob.locator(`[data-chat-buddy="${ANNA}"]`).click()
    await bob.getByRole('textbox', { name: 'Type a message...' }).pressSequentially('typing now')
    await anna.locator('[data-chat-status]', { hasText: 'typing...' }).waitFor()
    await anna.locator('[data-typing-bubble]').waitFor()
    await screenshot(anna, 'chat-1920')
    await anna.setViewportSize({ width: 1024, height: 768 })
    await screenshot(anna, 'chat-1024')

    // A message to a chat that is not open counts as unread.
    await anna.getByRole('button', { name: 'Close' }).first().click()
    await bob.getByRole('textbox', { name: 'Type a message...' }).press('Enter')
    await anna.locator(`[data-chat-buddy="${BOB}"] [data-unread]`, { hasText: '1' }).waitFor()
  })

  it('reads a long history in steps of 4000 bytes, one more each time the chat is opened', async () => {
    await addUsers()
    const lines = Array.from({ length: 120 }, (_, index) => {
      const minute = String(Math.floor(index / 60)).padStart(2, '0')
      const second = String(index % 60).padStart(2, '0')
      return `20260105T10${minute}${second}\t${index % 2 ? '<' : '>'}\tLine ${String(index).padStart(3, '0')} ${'Grüße 👋 '.repeat(4)}`
    })
    const text = lines.join('\n') + '\n'
    assert.ok(Buffer.byteLength(text) > 8000 && Buffer.byteLength(text) < 12000, 'three steps of history')
    await putFile(ANNA, `private/IM/${BOB}.log`, text)
    await putFile(ANNA, 'private/IM/carl@example.test.log', '20260104T090000\t<\tFrom Carl\n')
    await putFile(ANNA, 'private/IM/delayed.log', 'not a conversation\n')
    const anna = await signedIn(ANNA, '/chat')

    await anna.locator('[data-chat-recent="carl@example.test"]').waitFor()
    assert.equal(await anna.locator('[data-chat-recent]').count(), 1, 'only the peer that is no buddy is a recent chat')

    const shown = anna.locator('[data-chat-messages] [data-message-body]')
    const open = async () => {
      await anna.locator(`[data-chat-buddy="${BOB}"]`).click()
      await anna.getByRole('heading', { name: 'Bob Stone' }).waitFor()
    }
    await open()
    await anna.getByText(/^Line 119 /).waitFor()
    const firstStep = await shown.count()
    assert.ok(firstStep > 10 && firstStep < 120, `one step shows part of the file (${firstStep})`)
    for (let opening = 0; opening < 2; opening++) {
      await anna.locator('[data-chat-recent="carl@example.test"]').click()
      await anna.getByText('From Carl').waitFor()
      await open()
    }
    await anna.getByText(/^Line 000 /).waitFor({ timeout: WAIT_MS })
    const bodies = await shown.allInnerTexts()
    assert.equal(bodies.length, 120, 'every line once')
    assert.deepEqual(
      bodies.map((body) => body.slice(0, 8)),
      lines.map((line) => line.split('\t')[2].slice(0, 8)),
    )
    assert.ok(!bodies.some((body) => body.includes('\uFFFD')), 'no character broken at a step edge')
    await anna.setViewportSize({ width: 1024, height: 768 })
    await screenshot(anna, 'chat-history-1024')
  })
})
