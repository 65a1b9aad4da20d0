// Drafts against the simulated server: one composer leaves one draft, a draft comes
// back with its text and quoted block, and nothing but a draft is ever replaced.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { readMessage } from '../list/readMessage'
import { saveDraftMessage } from './drafts'
import { defaultMessageOptions, type ComposerFormState } from './formState'
import { buildOutgoingHtml, splitStoredDraftBody } from './quotedContent'
import { buildOutgoingMessage, submitComposedMessage } from './serverSend'

const session = useSignedInSimulator()

beforeEach(() => setActivePinia(createPinia()))

const form = (fields: Partial<ComposerFormState> = {}): ComposerFormState => ({
  to: ['bo@example.test'],
  cc: [],
  bcc: [],
  subject: 'Plan',
  html: '<p>first words</p>',
  attachments: [],
  options: { ...defaultMessageOptions(), signMessage: true, encryptMessage: false },
  sender: '',
  sendAsIdentities: [],
  ...fields,
})

// A send signs only with an unlocked key; these sends are about drafts and Sent boxes.
const unsigned = { options: { ...defaultMessageOptions(), signMessage: false, encryptMessage: false } }

const messagesOf = (path: string) => session.sim.mailbox(USER, path)?.messages ?? []

describe('drafts', () => {
  it('replaces its own draft on every save, comes back with its text and quote, and is removed by the send', async () => {
    await session.signIn({ mailboxes: { Drafts: [] } })
    const html = buildOutgoingHtml('<p>my reply</p>', '', '<p>their words</p>')
    const first = await saveDraftMessage(await buildOutgoingMessage(form({ html })))
    expect(first).toEqual(expect.any(Number))
    const second = await saveDraftMessage(await buildOutgoingMessage(form({ html, subject: 'Plan v2', draftUID: first!, draftMailbox: 'Drafts' })))
    expect(messagesOf('Drafts')).toEqual([{ uid: second, subject: 'Plan v2', flags: ['Draft', 'Seen'] }])
    expect(session.requests().find((request) => request.startsWith('<messageAppend') && request.includes('replacesUID'))).toContain(
      `replacesUID="${first}"`,
    )
    // Drafts are never signed, whatever the switch says.
    expect(
      session
        .requests()
        .filter((request) => request.startsWith('<messageAppend'))
        .join(),
    ).not.toContain('sign="yes"')

    const stored = await readMessage('Drafts', String(second))
    const reopened = splitStoredDraftBody(stored.htmlBody)
    expect(reopened.editorHtml).toContain('my reply')
    expect(reopened.editorHtml).not.toContain('their words')
    expect(reopened.quoted).toContain('their words')

    await submitComposedMessage(await buildOutgoingMessage(form({ html, draftUID: second!, draftMailbox: 'Drafts', ...unsigned })))
    expect(messagesOf('Drafts')).toEqual([])
  })

  it('never replaces or removes a message outside the drafts mailbox', async () => {
    await session.signIn({ mailboxes: { Drafts: [], INBOX: [{ from: 'zoe@example.test', subject: 'Question' }] } })
    const answered = { draftUID: 1, draftMailbox: 'INBOX' }
    expect(await saveDraftMessage(await buildOutgoingMessage(form(answered)))).toEqual(expect.any(Number))
    await submitComposedMessage(await buildOutgoingMessage(form({ ...answered, ...unsigned })))
    expect(messagesOf('INBOX')).toEqual([expect.objectContaining({ uid: 1, subject: 'Question' })])
  })

  it('stores a file from this computer with the draft', async () => {
    await session.signIn({ mailboxes: { Drafts: [] } })
    await saveDraftMessage(
      await buildOutgoingMessage(form({ attachments: [{ name: 'a.txt', size: 2, type: 'text/plain', file: new File(['hi'], 'a.txt') }] })),
    )
    const request = session.requests().find((text) => text.startsWith('<messageAppend'))!
    expect(request).toMatch(/<MIME disposition="attachment" subtype="plain" type="text" uploadID="\d+"\/>/)
  })
})

describe('a send as another account', () => {
  it("files the copy in the own Sent box when the identity's Sent box refuses it", async () => {
    await session.signIn({ prefs: { SentBox: 'Sent Items' }, mailboxes: { 'Sent Items': [] } })
    const identity = { email: 'team@example.test', realName: 'Team', sentBox: 'Sent' }
    await submitComposedMessage(await buildOutgoingMessage(form({ sender: identity.email, sendAsIdentities: [identity], ...unsigned })))
    const targets = session
      .requests()
      .filter((request) => request.startsWith('<messageSubmit'))
      .map((request) => /targetMailbox="([^"]*)"/.exec(request)?.[1])
    expect(targets).toEqual(['~team@example.test/Sent', 'Sent Items'])
    expect(messagesOf('Sent Items')).toEqual([expect.objectContaining({ subject: 'Plan' })])
  })

  it('never sends a second time after a failure that was no refusal: the first may have gone out', async () => {
    await session.signIn({ prefs: { SentBox: 'Sent Items' }, mailboxes: { 'Sent Items': [] } })
    const identity = { email: 'team@example.test', realName: 'Team', sentBox: 'Sent' }
    const message = await buildOutgoingMessage(form({ sender: identity.email, sendAsIdentities: [identity], ...unsigned }))
    session.sim.configure({ syncFaults: [{ status: 502 }] })
    await expect(submitComposedMessage(message)).rejects.toThrow()
    expect(session.sim.log.filter((entry) => entry.body.includes('<messageSubmit'))).toHaveLength(1)
  })
})
