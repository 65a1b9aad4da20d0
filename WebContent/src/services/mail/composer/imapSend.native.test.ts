// A reply with attachments sent through an IMAP account, from the composer's send
// down through the desktop program's own command dispatcher (each bridge call runs
// `tervalo-invoke`) to a real SMTP submission server, which hands the message to a
// real Dovecot for the recipient; the program files its copy in the sender's Sent.
// The mail-invoke suite runs this file with the invoker, the account, the SMTP spool
// folder and a stored message with a PDF in its environment; elsewhere it is skipped.
import { execFile } from 'node:child_process'
import { createHash } from 'node:crypto'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { createPinia, setActivePinia } from 'pinia'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../../testing/engine'
import { removeNativeBridge } from '../../../testing/nativeBridge'
import { useImapStore } from '../../../stores/imap'
import { createImapClient } from '../imap/client'
import { dispatchSend } from './dispatchSend'
import { defaultMessageOptions } from './formState'

const invoker = process.env.TERVALO_INVOKE
const config = JSON.parse(process.env.TERVALO_IMAP_CONFIG ?? '{}') as Record<string, unknown>
const recipientConfig = JSON.parse(process.env.TERVALO_IMAP_RECIPIENT_CONFIG ?? '{}') as Record<string, unknown>
const spool = process.env.TERVALO_SMTP_SPOOL ?? ''
const storedMailbox = process.env.TERVALO_STORED_MAILBOX ?? ''

function runCommand(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return new Promise((resolve, reject) => {
    execFile(invoker!, [cmd, JSON.stringify(args)], { timeout: 60000, maxBuffer: 64 * 1024 * 1024 }, (failure, stdout) => {
      const out = stdout.trim()
      if (out.startsWith('error: ')) reject(out.slice('error: '.length))
      else if (failure) reject(failure.message)
      else resolve(JSON.parse(out))
    })
  })
}

const sha256 = (bytes: Uint8Array) => createHash('sha256').update(bytes).digest('hex')
const fromBase64 = (text: string) => new Uint8Array(Buffer.from(text, 'base64'))

/** The header block of a message as received, with folded lines joined. */
function headersOf(raw: string): Map<string, string> {
  const block = raw.slice(0, raw.indexOf('\r\n\r\n')).replace(/\r\n[ \t]+/g, ' ')
  return new Map(block.split('\r\n').map((line) => [line.slice(0, line.indexOf(':')).toLowerCase(), line.slice(line.indexOf(':') + 1).trim()]))
}

/** The attached message of a received multipart message, its transfer encoding undone. */
function attachedMessage(raw: string): Uint8Array {
  const boundary = /boundary="?([^";\r\n]+)"?/i.exec(raw)?.[1] ?? ''
  for (const part of raw.split('--' + boundary)) {
    const headerEnd = part.indexOf('\r\n\r\n')
    const head = part.slice(0, Math.max(headerEnd, 0))
    if (!/^content-type:\s*message\/rfc822/im.test(head)) continue
    const body = part.slice(headerEnd + 4).replace(/\r\n$/, '')
    return new Uint8Array(/^content-transfer-encoding:\s*base64/im.test(head) ? Buffer.from(body, 'base64') : Buffer.from(body, 'latin1'))
  }
  return new Uint8Array()
}

async function until<T>(check: () => Promise<T | undefined>): Promise<T> {
  for (let round = 0; ; round += 1) {
    const value = await check()
    if (value !== undefined || round > 100) return value as T
    await new Promise((resolve) => setTimeout(resolve, 200))
  }
}

describe.skipIf(!invoker)('a reply with attachments through an IMAP account of the desktop program', () => {
  const client = createImapClient()
  const added: string[] = []

  beforeAll(async () => {
    setActivePinia(createPinia())
    await installRealEngine()
    window.__TERVALO__ = { invoke: runCommand, transformCallback: () => 0 }
  })
  afterAll(async () => {
    for (const id of added) await client.removeAccount(id)
    removeNativeBridge()
  })

  // Each command is a process of its own: a busy machine needs minutes for the dozen of them.
  it('reaches the recipient and the Sent mailbox with every attachment byte for byte and the thread headers', { timeout: 300_000 }, async () => {
    const sender = await client.addAccount(config)
    const recipient = await client.addAccount(recipientConfig)
    added.push(sender, recipient)
    useImapStore().accounts = await client.listAccounts()

    const [stored] = await client.getMessages(sender, storedMailbox)
    const storedDetail = await client.getMessage(sender, storedMailbox, stored!.uid)
    const pdfInfo = storedDetail.attachments.find((attachment) => attachment.content_type === 'application/pdf')!
    const [pdf] = await client.getAttachmentsBatch(sender, storedMailbox, stored!.uid, [pdfInfo.id])
    // Every byte value, and more than one line of Base64, so nothing of the file may be re-encoded.
    const local = new Uint8Array(70_000).map((_, index) => (index * 7919) % 256)
    const nativeMailbox = `__imap__/${sender}/${storedMailbox}`

    await dispatchSend({
      to: ['"Other, Person" <other@localhost>'],
      cc: [],
      bcc: [],
      subject: 'Re: Figures',
      html: '<p>The figures are attached.</p>',
      attachments: [
        { name: 'figures.pdf', size: pdfInfo.size, type: 'application/pdf', mailbox: nativeMailbox, uid: stored!.uid, partId: pdfInfo.id },
        { name: 'samples.bin', size: local.length, type: 'application/octet-stream', file: new File([local], 'samples.bin') },
        { name: 'Figures.eml', size: 0, mailbox: nativeMailbox, uid: stored!.uid, isCompleteMessage: true },
      ],
      options: { ...defaultMessageOptions(), signMessage: false, encryptMessage: false },
      sender: 'imap:' + sender,
      sendAsIdentities: [],
      replyTo: { from: 'Ann', subject: 'Figures', date: new Date(), body: '', messageId: '<figures@example.org>', references: '<start@example.org>' },
    })

    // As the SMTP server received it: the thread headers of a reply.
    const received = join(spool, '1.eml')
    expect(existsSync(received)).toBe(true)
    const receivedText = readFileSync(received, 'latin1')
    const headers = headersOf(receivedText)
    expect(headers.get('in-reply-to')).toBe('<figures@example.org>')
    expect(headers.get('references')).toBe('<start@example.org> <figures@example.org>')

    // The stored message went along whole, byte for byte.
    const raw = await client.getAttachmentBase64(sender, storedMailbox, stored!.uid, 'raw')
    expect(sha256(attachedMessage(receivedText))).toBe(sha256(fromBase64(raw.data_base64)))

    // As the recipient finds it in Dovecot: the three attachments, the files byte for byte.
    const [delivered] = await until(async () => {
      const inbox = await client.getMessages(recipient, 'INBOX')
      return inbox.length ? inbox : undefined
    })
    expect(delivered!.subject).toBe('Re: Figures')
    const detail = await client.getMessage(recipient, 'INBOX', delivered!.uid)
    expect(detail.html_body).toContain('<p>The figures are attached.</p>')
    // Local files first, then whole IMAP messages, then parts of IMAP messages.
    expect(detail.attachments.map((attachment) => attachment.content_type)).toEqual(['application/octet-stream', 'message/rfc822', 'application/pdf'])
    const byName = new Map(detail.attachments.map((attachment) => [attachment.filename, attachment.id]))
    const parts = ['samples.bin', 'figures.pdf'].map((name) => byName.get(name) ?? 'missing ' + name)
    const bytes = (await client.getAttachmentsBatch(recipient, 'INBOX', delivered!.uid, parts)).map((part) => fromBase64(part.data_base64))
    expect(bytes.map(sha256)).toEqual([sha256(local), sha256(fromBase64(pdf!.data_base64))])

    // The sender's copy.
    const sent = await client.getMessages(sender, 'Sent')
    expect(sent.map((message) => [message.subject, message.has_attachments])).toEqual([['Re: Figures', true]])
  })
})
