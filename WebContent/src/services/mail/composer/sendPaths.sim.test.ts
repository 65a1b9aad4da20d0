// Both send paths with the composer's form: through the server (what the simulated
// server receives) and through an IMAP account (what the native command receives).
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flattenMessages, registerLocale, setLocale } from '../../../i18n'
import { enMessages } from '../../../i18n/en'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { useImapStore } from '../../../stores/imap'
import { getTARNELClient } from '../../core/tarnel'
import { dispatchSend } from './dispatchSend'
import { defaultMessageOptions, type ComposerFormState } from './formState'
import { messagePartUrl } from './sessionUrls'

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
    expect(session.sim.mailbox(USER, 'Sent Items')?.messages).toEqual([expect.objectContaining({ subject: 'Plan & <review>', flags: ['Seen'] })])
  })

  it('uploads a file from this computer into the session and refers to it by its upload id', async () => {
    await session.signIn()
    const bytes = new Uint8Array([0, 1, 2, 255, 13, 10, 45, 45])
    await dispatchSend(
      form({
        attachments: [{ name: 'Zahlen März.bin', size: bytes.length, type: 'application/octet-stream', file: new File([bytes], 'Zahlen März.bin') }],
      }),
    )
    const [sent] = session.sim.submitted(USER)
    expect(sent.attachments).toEqual([
      { uploadId: expect.stringMatching(/^\d{1,9}$/), name: 'Zahlen_M_rz.bin', type: 'application/octet-stream', base64: 'AAEC/w0KLS0=' },
    ])
    expect(sent.xml).toContain(
      `<MIME disposition="attachment" subtype="octet-stream" type="application" uploadID="${sent.attachments[0].uploadId}"/>`,
    )
  })

  it('stops the send and names the file when its upload fails, so nothing goes out without it', async () => {
    await session.signIn()
    session.sim.endSession(getTARNELClient().getSessionId())
    const attempt = dispatchSend(form({ attachments: [{ name: 'notes.txt', size: 5, type: 'text/plain', file: new File(['hello'], 'notes.txt') }] }))
    await expect(attempt).rejects.toThrow('notes.txt: Upload failed: 404 Not Found')
    expect(session.sim.submitted(USER)).toEqual([])
  })

  it('encrypts with the whole message inside and the address books outside, once the key is unlocked', async () => {
    await session.signIn({
      smime: { storagePassword: 'pw' },
      prefs: { AccountName: USER, ContactsBox: 'Kontakte', EnableDomainBooks: 'YES' },
    })
    const encrypted = form({ options: { ...defaultMessageOptions(), signMessage: true, encryptMessage: true } })
    await expect(dispatchSend(encrypted)).rejects.toThrow('no active private key')
    await getTARNELClient().request('SMIMEUnlock', { password: 'pw' })
    await dispatchSend(encrypted)
    const [sent] = session.sim.submitted(USER)
    expect(sent).toMatchObject({ signed: true, encrypted: true })
    const outer = new DOMParser().parseFromString(sent.xml, 'application/xml').documentElement
    expect(outer.getAttribute('encrypt')).toBe('yes')
    expect(outer.getAttribute('sign')).toBeNull()
    expect([outer.getAttribute('addressBook'), outer.getAttribute('addressBook1')]).toEqual(['Kontakte', '((My Domain))'])
    const children = [...outer.children].map((child) => child.tagName)
    expect(children).not.toContain('MIME')
    expect(children.at(-1)).toBe('EMail')
    const inner = outer.lastElementChild!
    expect(inner.getAttribute('sign')).toBe('yes')
    expect([...inner.children].map((child) => child.tagName)).toContain('MIME')
    expect(inner.querySelector('Subject')?.textContent).toBe('Plan & <review>')
  })
})

describe('pictures in a message sent through the server', () => {
  const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='

  it('sends pasted pictures as inline parts beside the HTML, before the attachments', async () => {
    await session.signIn({ mailboxes: { Archive: [] } })
    await dispatchSend(
      form({
        html: `<p>Look</p><p><img src="data:image/png;base64,${PNG}"><img src="data:image/PNG;base64,${PNG}"></p>`,
        attachments: [{ name: 'plan.odt', size: 5, serverPath: '/Docs/plan.odt' }],
      }),
    )
    const [sent] = session.sim.submitted(USER)
    const images = sent.attachments.filter((file) => file.type === 'image/png')
    expect(images.map((image) => image.base64)).toEqual([PNG, PNG])
    const doc = new DOMParser().parseFromString(sent.xml, 'application/xml')
    const mixed = doc.documentElement.querySelector(':scope > MIME')!
    const shape = (node: Element): unknown => [node.getAttribute('subtype') ?? node.getAttribute('fileName'), ...[...node.children].map(shape)]
    expect(shape(mixed)).toEqual(['mixed', ['alternative', ['plain'], ['related', ['html'], [null], [null]]], ['vnd.oasis.opendocument.text']])
    const pictures = [...doc.querySelectorAll('MIME[disposition="inline"]')]
    expect(pictures.map((picture) => picture.getAttribute('uploadID'))).toEqual(images.map((image) => image.uploadId))
    const ids = pictures.map((picture) => picture.getAttribute('contentID')!)
    expect(ids[0]).toMatch(/^inline-image-\d+-1@tervalo$/)
    expect(ids[1]).toBe(ids[0].replace('-1@', '-2@'))
    const html = doc.querySelector('MIME[subtype="html"]')!.textContent!
    expect(html).toContain(`src="cid:${ids[0]}"`)
    expect(html).not.toContain('data:image')
  })

  const photo = {
    from: 'zoe@example.test',
    subject: 'Photo',
    mime: '<MIME type="image" subtype="png" partID="2" disposition="inline" Disposition-filename="p.png"/>',
    partContents: { 2: Buffer.from(PNG, 'base64').toString('latin1') },
  }

  it("takes along the pictures of this session's stored messages, and leaves every other picture URL alone", async () => {
    await session.signIn({ mailboxes: { INBOX: [photo] } })
    const own = messagePartUrl('INBOX', 1, '2', 'p.png')
    const otherSession = own.replace(getTARNELClient().getSessionId(), 'someoneelse')
    const elsewhere = 'https://elsewhere.test/Session/abc/MIME/INBOX-MM-1/1-2-B/p.png'
    await dispatchSend(form({ html: `<p><img src="${own}"><img src='${otherSession}'><img src="${elsewhere}"></p>` }))
    const html = new DOMParser()
      .parseFromString(session.sim.submitted(USER)[0].xml, 'application/xml')
      .querySelector('MIME[subtype="html"]')!.textContent!
    expect(html).not.toContain(own)
    expect(html).toContain(otherSession)
    expect(html).toContain(elsewhere)
    expect(session.sim.log.filter((entry) => entry.path.includes('/MIME/')).map((entry) => entry.path)).toEqual([new URL(own).pathname])
  })

  it('takes along a picture shown under a session that ended before a silent login, read through the new one', async () => {
    const first = await session.signIn({ mailboxes: { INBOX: [photo] } })
    const shown = messagePartUrl('INBOX', 1, '2', 'p.png')
    session.sim.endSession(first.getSessionId())
    const second = await session.signInAgain()
    await dispatchSend(form({ html: `<p><img src="${shown}"></p>` }))
    const html = new DOMParser()
      .parseFromString(session.sim.submitted(USER)[0].xml, 'application/xml')
      .querySelector('MIME[subtype="html"]')!.textContent!
    expect(html).not.toContain('/Session/')
    expect(session.sim.submitted(USER)[0].attachments.map((file) => file.type)).toEqual(['image/png'])
    expect(session.sim.log.filter((entry) => entry.path.includes('/MIME/')).map((entry) => entry.path)).toEqual([
      new URL(shown).pathname.replace(first.getSessionId(), second.getSessionId()),
    ])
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

  it('gathers local files, IMAP parts (one batch per message) and server files in that order, with the reply headers', async () => {
    const account = { id: 'acc-1', name: '', account_type: 'standard' as const, email: 'me@work.test', username: 'me', password: '' }
    const invoke = installNativeBridge({
      imap_send_message: () => null,
      imap_get_attachments_batch: ({ partIds }) => ({
        attachments: (partIds as string[]).map((partId) => ({ part_id: partId, data_base64: btoa('part ' + partId), size: 6 })),
      }),
      // The desktop program downloads session URLs itself; here it fetches from the simulated server.
      download_file_base64: async ({ url }) => Buffer.from(await (await fetch(String(url))).arrayBuffer()).toString('base64'),
    })
    await session.signIn({ mailboxes: { 'Old/2025': [{ from: 'zoe@example.test', subject: 'Old plan' }] } })
    session.sim.putFile(USER, 'Docs/Plan Q1.odt', 'plan')
    useImapStore().accounts = [account]
    const imapPart = (partId: string, name: string) => ({ name, size: 4, type: 'text/plain', mailbox: '__imap__/acc-1/INBOX/Sub', uid: 7, partId })
    await dispatchSend(
      form({
        sender: 'imap:acc-1',
        attachments: [
          { name: 'Old plan.eml', size: 9, type: 'message/rfc822', mailbox: 'Old/2025', uid: 1, isCompleteMessage: true },
          { name: 'Plan Q1.odt', size: 4, serverPath: '/Docs/Plan Q1.odt' },
          imapPart('2', 'a.txt'),
          { name: 'local.txt', size: 2, file: new File(['hi'], 'local.txt') },
          imapPart('3', 'b.txt'),
        ],
        replyTo: { from: 'x', subject: 'y', date: new Date(), body: '', messageId: '<m1@x>' },
      }),
    )
    const msg = invoke.mock.calls.find(([command]) => command === 'imap_send_message')![1]!.msg as Record<string, unknown>
    expect(msg.attachments).toEqual([
      { filename: 'local.txt', content_type: 'application/octet-stream', data_base64: 'aGk=' },
      { filename: 'a.txt', content_type: 'text/plain', data_base64: btoa('part 2') },
      { filename: 'b.txt', content_type: 'text/plain', data_base64: btoa('part 3') },
      { filename: 'Old plan.eml', content_type: 'message/rfc822', data_base64: expect.any(String) },
      { filename: 'Plan Q1.odt', content_type: 'application/octet-stream', data_base64: btoa('plan') },
    ])
    // The whole server message comes from its session URL, as the server stores it.
    const whole = Buffer.from((msg.attachments as { data_base64: string }[])[3]!.data_base64, 'base64').toString()
    expect(whole).toMatch(/^From: zoe@example\.test\r\n(.*\r\n)*Subject: Old plan\r\n/)
    expect(invoke.mock.calls.filter(([command]) => command === 'imap_get_attachments_batch').map(([, args]) => args)).toEqual([
      { accountId: 'acc-1', mailbox: 'INBOX/Sub', uid: '7', partIds: ['2', '3'] },
    ])
    expect(msg).toMatchObject({ in_reply_to: '<m1@x>', references: '<m1@x>' })
  })

  it('stops the send and names the attachment the native side cannot read', async () => {
    const account = { id: 'acc-1', name: '', account_type: 'standard' as const, email: 'me@work.test', username: 'me', password: '' }
    const invoke = installNativeBridge({ imap_send_message: () => null, imap_get_attachment: () => Promise.reject('Message not found') })
    await session.signIn()
    useImapStore().accounts = [account]
    const whole = { name: 'Old.eml', size: 9, mailbox: '__imap__/acc-1/INBOX', uid: 5, isCompleteMessage: true }
    await expect(dispatchSend(form({ sender: 'imap:acc-1', attachments: [whole] }))).rejects.toThrow('Old.eml: Message not found')
    expect(invoke.mock.calls.some(([command]) => command === 'imap_send_message')).toBe(false)
  })

  it('succeeds when the copy for the Sent folder is missing, and tells the sender why', async () => {
    const account = { id: 'acc-1', name: 'Work', account_type: 'standard' as const, email: 'me@work.test', username: 'me', password: '' }
    installNativeBridge({ imap_send_message: () => ({ sent_copy_error: 'IMAP login: no response: denied' }) })
    registerLocale('en', flattenMessages(enMessages))
    setLocale('en')
    const alert = vi.fn()
    vi.stubGlobal('alert', alert)
    await session.signIn()
    useImapStore().accounts = [account]
    await dispatchSend(form({ sender: 'imap:acc-1' }))
    expect(alert).toHaveBeenCalledWith('The message was sent, but no copy could be saved in the Sent folder: IMAP login: no response: denied')
    vi.unstubAllGlobals()
  })

  it('fails with "IMAP account not found" for an account the store does not know', async () => {
    await session.signIn()
    await expect(dispatchSend(form({ sender: 'imap:gone' }))).rejects.toThrow('IMAP account not found')
  })
})
