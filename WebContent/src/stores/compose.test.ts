// The store "compose" against a signed-in session: what a new message, a reply,
// a reply to all and a forward open, as the viewer and the create menu call them.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setLocale } from '../i18n'
import { initI18n } from '../i18n/setup'
import { composerWindows, getComposerWindow, minimizeComposer } from '../services/mail/composer/composerWindows'
import type { AnsweredMessage } from '../services/mail/composer/replyForward'
import { runResets } from '../services/core/resetRegistry'
import { getTARNELClient } from '../services/core/tarnel'
import { useSignedInSimulator } from '../testing/signedInSimulator'
import { useComposeStore } from './compose'

const session = useSignedInSimulator()

beforeEach(async () => {
  initI18n()
  setLocale('en')
  setActivePinia(createPinia())
  await session.signIn({ prefs: { AccountName: 'Anna@Example.test' } })
})
afterEach(() => setLocale('en'))

const message = (fields: Partial<AnsweredMessage> = {}): AnsweredMessage => ({
  uid: '42',
  folder: 'Projects/2024',
  from: 'Park, Zoe <zoe@example.test>',
  to: 'anna@example.test, Bo <bo@example.test>',
  cc: '"ANNA Smith" <anna@example.test>, cy@example.test',
  subject: 'Plans',
  date: new Date('2026-03-01T10:00:00Z'),
  htmlBody: '<p>See <img src="CID:Logo@x"> and <img src="cid:other@x"></p>',
  messageId: '<m1@example.test>',
  references: '<m0@example.test>',
  attachments: [
    { partId: '2', filename: 'logo one.png', contentID: '<logo@x>', type: 'image/png', size: 10, disposition: 'inline' },
    { partId: '3', filename: 'report.pdf', type: 'application/pdf', size: 2048, disposition: 'attachment' },
  ],
  ...fields,
})

describe('opening composer windows', () => {
  it('gives two windows of the same millisecond different ids, and starts the numbering again after a reset', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000)
    const store = useComposeStore()
    expect([store.openComposer(), store.openComposer()]).toEqual(['composer-1-1700000000000', 'composer-2-1700000000000'])
    await runResets()
    expect(composerWindows).toHaveLength(0)
    expect(store.openComposer()).toBe('composer-1-1700000000000')
  })

  it('splits address texts without breaking a quoted name with a comma, and titles a draft "Edit Draft"', () => {
    const store = useComposeStore()
    const id = store.openComposer({
      to: '"Park, Zoe" <zoe@example.test>, bo@example.test',
      subject: 'S',
      body: '<p>b</p>',
      draftUID: 7,
      draftMailbox: 'Drafts',
    })
    const window = getComposerWindow(id)!
    expect(window.draft).toMatchObject({ to: ['"Park, Zoe" <zoe@example.test>', 'bo@example.test'], cc: [], bcc: [], subject: 'S', draftUID: 7 })
    expect(window.title).toBe('viewer.editDraft')
    expect(getComposerWindow(store.openComposer())!.title).toBe('compose.newMessage')
  })

  it('closes the first open window when no id is given, and nothing when every window is minimised', () => {
    const store = useComposeStore()
    const first = store.openComposer()
    store.openComposer()
    minimizeComposer(first)
    store.closeComposer()
    expect(composerWindows.map((window) => window.id)).toEqual([first])
    store.closeComposer()
    expect(composerWindows.map((window) => window.id)).toEqual([first])
  })
})

describe('a reply', () => {
  it('quotes a sender name with a comma, keeps the reply context and points inline pictures at the session', () => {
    const store = useComposeStore()
    const window = getComposerWindow(store.replyTo(message()))!
    const sessionId = getTARNELClient().getSessionId()
    expect(window.title).toBe('viewer.reply')
    expect(window.draft.to).toEqual(['"Park, Zoe" <zoe@example.test>'])
    expect(window.draft.cc).toEqual([])
    expect(window.draft.subject).toBe('Re: Plans')
    expect(window.draft.body).toBe('')
    expect(window.draft.replyTo).toMatchObject({
      from: 'Park, Zoe <zoe@example.test>',
      subject: 'Plans',
      messageId: '<m1@example.test>',
      references: '<m0@example.test>',
    })
    expect(window.draft.replyTo!.body).toBe(
      `<p>See <img src="${session.sim.url}/Session/${sessionId}/MIME/Projects%2F2024-MM-1/42-2-B/logo%20one.png"> and <img src="cid:other@x"></p>`,
    )
  })

  it.each([
    ['Re: Plans', 'Re: Plans'],
    ['RE: Plans', 'Re: RE: Plans'],
    ['Plans', 'Re: Plans'],
  ])('to the subject %j is %j', (subject, expected) => {
    const window = getComposerWindow(useComposeStore().replyTo(message({ subject })))!
    expect(window.draft.subject).toBe(expected)
  })

  it('keeps a sender without comma unquoted and falls back to the text body', () => {
    const window = getComposerWindow(useComposeStore().replyTo(message({ from: 'Zoe Park <zoe@example.test>', htmlBody: '', textBody: 'plain' })))!
    expect(window.draft.to).toEqual(['Zoe Park <zoe@example.test>'])
    expect(window.draft.replyTo!.body).toBe('plain')
  })

  it('to all copies To and Cc but the own account, whatever its letter case', () => {
    const window = getComposerWindow(useComposeStore().replyAll(message()))!
    expect(window.title).toBe('viewer.replyAll')
    expect(window.draft.cc).toEqual(['Bo <bo@example.test>', 'cy@example.test'])
  })
})

describe('a forward', () => {
  it('carries the attachments that are not inline by reference and the body as it is', () => {
    const window = getComposerWindow(useComposeStore().forwardEmail(message()))!
    expect(window.title).toBe('viewer.forward')
    expect(window.draft.subject).toBe('Fwd: Plans')
    expect(window.draft.to).toEqual([])
    expect(window.draft.body).toContain('/MIME/Projects%2F2024-MM-1/42-2-B/')
    expect(window.draft.forwardAttachments).toEqual([
      { partId: '3', name: 'report.pdf', size: 2048, type: 'application/pdf', contentId: undefined, mailbox: 'Projects/2024', uid: '42' },
    ])
  })

  it.each([
    ['Plans', 'Wg: Plans'],
    ['Wg: Plans', 'Wg: Plans'],
  ])('in German puts "Wg:" in front of %j once', (subject, expected) => {
    setLocale('de')
    expect(getComposerWindow(useComposeStore().forwardEmail(message({ subject })))!.draft.subject).toBe(expected)
  })

  it('of a message without attachments has no forward list', () => {
    expect(getComposerWindow(useComposeStore().forwardEmail(message({ attachments: [] })))!.draft.forwardAttachments).toBeUndefined()
  })
})
