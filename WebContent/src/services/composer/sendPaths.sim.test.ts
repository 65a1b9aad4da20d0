// Both send paths with the composer's form: through the server (what the simulated
// server receives) and through an IMAP account (what the native command receives).
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../../testing/nativeBridge'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { useImapStore } from '../../stores/imap'
import { dispatchSend } from './dispatchSend'
import { defaultMessageOptions, type ComposerFormState } from './formState'

const session = useSignedInSimulator()

beforeEach(() => setActivePinia(createPinia()))
afterEach(removeNativeBridge)

const form = (fields: Partial<ComposerFormState> = {}): ComposerFormState => ({
  to: ['"Park, Zoe" <zoe@example.test>', 'Jürgen Groß <jg@example.test>'],
  cc: ["O'Brien <ob@example.test>"],
  bcc: [],
  subject: 'Plan & <review>',
  html: '<p>Hello &amp; welcome</p>',
  attachments: [],
  options: { ...defaultMessageOptions(), signMessage: false, encryptMessage: false },
  sender: '',
  sendAsIdentities: [],
  ...fields,
})

describe('a send through the server', () => {
  it('hands the server the names, subject and body intact, and the stored attachments by reference', async () => {
    await session.signIn({ realName: 'Anna', prefs: { AccountName: USER, RealName: 'Anna A.' }, mailboxes: { Archive: [] } })
    await dispatchSend(
      form({
        attachments: [
          { name: 'report.pdf', size: 10, type: 'application/pdf', mailbox: 'Archive', uid: 4, partId: '2' },
          { name: 'plan.odt', size: 5, serverPath: '/Docs/plan.odt' },
          { name: 'Old.eml', size: 9, type: 'message/rfc822', mailbox: 'Archive', uid: 5, isCompleteMessage: true },
        ],
        replyTo: { from: 'x', subject: 'y', date: new Date(), body: '', messageId: '<m1@x>', references: '<m0@x>' },
      }),
    )
    const [sent] = session.sim.submitted(USER)
    expect(sent.to).toEqual(['zoe@example.test', 'jg@example.test'])
    expect(sent.subject).toBe('Plan & <review>')
    expect(sent.xml).toContain('<To realName="Park, Zoe">zoe@example.test</To>')
    expect(sent.xml).toContain('<To realName="Jürgen Groß">jg@example.test</To>')
    expect(sent.xml).toContain('<Cc realName="O&apos;Brien">ob@example.test</Cc>')
    expect(sent.xml).toContain('<X-Mailer>Tervalo</X-Mailer>')
    expect(sent.xml).toContain('<References>&lt;m0@x&gt; &lt;m1@x&gt;</References>')
    expect(sent.xml).toContain('<copyMIME UID="4" folder="Archive-MM-1" partID="2"/>')
    expect(sent.xml).toContain('<copyMIME UID="5" folder="Archive-MM-1"/>')
    expect(sent.xml).toContain('fileName="Docs/plan.odt"')
    expect(sent.xml).toContain('<From realName="Anna A.">' + USER + '</From>')
    expect(session.requests().find((request) => request.startsWith('<messageSubmit'))).toContain('targetMailbox="Sent Items"')
  })
})

describe('a send through an IMAP account', () => {
  it('gives the native command the record with every display name intact', async () => {
    const account = { id: 'acc-1', name: 'Work', account_type: 'standard' as const, email: 'me@work.test', username: 'me', password: '' }
    const invoke = installNativeBridge({ imap_send_message: () => null })
    await session.signIn()
    useImapStore().accounts = [account]
    await dispatchSend(form({ sender: 'imap:acc-1', attachments: [{ name: 'a.txt', size: 2, type: 'text/plain', file: new File(['hi'], 'a.txt') }] }))
    const call = invoke.mock.calls.find(([command]) => command === 'imap_send_message')!
    expect(call[1]).toEqual({
      accountId: 'acc-1',
      msg: {
        from: { name: 'Work', email: 'me@work.test' },
        to: [
          { name: 'Park, Zoe', email: 'zoe@example.test' },
          { name: 'Jürgen Groß', email: 'jg@example.test' },
        ],
        cc: [{ name: "O'Brien", email: 'ob@example.test' }],
        bcc: [],
        subject: 'Plan & <review>',
        text_body: 'Hello & welcome',
        html_body: '<p>Hello &amp; welcome</p>',
        sign_message: false,
        encrypt_message: false,
        attachments: [{ filename: 'a.txt', content_type: 'text/plain', data_base64: 'aGk=' }],
        save_to_sent: true,
      },
    })
    expect(session.sim.submitted(USER)).toEqual([])
  })

  it('fails with "IMAP account not found" for an account the store does not know', async () => {
    await session.signIn()
    await expect(dispatchSend(form({ sender: 'imap:gone' }))).rejects.toThrow('IMAP account not found')
  })
})
