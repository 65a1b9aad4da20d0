// Reading whole messages against the simulated server.
import { describe, expect, it } from 'vitest'
import { useSignedInSimulator } from '../../../testing/signedInSimulator'
import { getTARNELClient } from '../../core/tarnel'
import { getFolderHandle } from './folders'
import { extractCalendarRequest, readMessage } from './readMessage'

const { sim, signIn, requests } = useSignedInSimulator()

const READ = '<folderRead folder="INBOX-MM-1" UID="5" totalSizeLimit="10000000"/>'
const CERTIFICATE_READ = '<folderRead folder="INBOX-MM-1" UID="5" x509="base64" totalSizeLimit="100000"/>'

const SIGNED =
  '<MIME type="multipart" subtype="signed" Type-micalg="sha-256">' +
  '<MIME type="multipart" subtype="mixed">' +
  '<MIME type="text" subtype="plain" partID="1.1">Signed words</MIME>' +
  '<MIME type="application" subtype="pdf" partID="1.2" disposition="attachment" Disposition-filename="q.pdf" estimatedSize="1234"/>' +
  '</MIME>' +
  '<MIME type="application" subtype="pkcs7-signature" partID="2" disposition="attachment" Disposition-filename="smime.p7s"/>' +
  '</MIME>'
const ENCRYPTED = '<MIME type="application" subtype="x-pkcs7-mime" partID="1" disposition="attachment" Disposition-filename="smime.p7m"/>'
const INVITATION =
  '<MIME type="multipart" subtype="mixed">' +
  '<MIME type="text" subtype="plain" partID="1">Join us</MIME>' +
  '<MIME type="text" subtype="calendar" partID="2"><iCalendar><vCalendar method="request"><vevent>' +
  '<uid>ev-1</uid><summary>Planning</summary><dtstart>20260120T100000</dtstart>' +
  '</vevent></vCalendar></iCalendar></MIME>' +
  '</MIME>'
const SIGNER = { subject: 'ann@example.test', commonName: 'Ann Lee', base64: 'MIIBcert' }

function inbox(message: Record<string, unknown>) {
  return { mailboxes: { INBOX: [{ uid: 5, from: 'Ann Lee <ann@example.test>', subject: 'Report', date: '20260118T201547', ...message }] } }
}

describe('reading a message', () => {
  it('reads it once, with its headers, body and date', async () => {
    await signIn(inbox({ mime: '<MIME type="text" subtype="plain" partID="1">Hello there</MIME>' }))
    const message = await readMessage('INBOX', '5')

    expect(requests().slice(1)).toEqual([READ])
    expect(message).toMatchObject({
      uid: '5',
      folder: 'INBOX',
      from: 'Ann Lee <ann@example.test>',
      subject: 'Report',
      textBody: 'Hello there',
      attachments: [],
    })
    expect(message.date).toEqual(new Date(2026, 0, 18, 20, 15, 47))
    expect(message.smime).toBeUndefined()
  })

  it("fetches a signed message's certificate with one more read, and keeps the signature part out of the attachments", async () => {
    await signIn(inbox({ mime: SIGNED, smime: SIGNER }))
    const message = await readMessage('INBOX', '5')

    expect(requests().slice(1)).toEqual([READ, CERTIFICATE_READ])
    expect(message.smime).toEqual({
      signed: true,
      encrypted: false,
      verified: true,
      digestAlgorithm: 'sha-256',
      signerEmail: 'ann@example.test',
      signerName: 'Ann Lee',
      x509Base64: 'MIIBcert',
    })
    expect(message.textBody).toBe('Signed words')
    expect(message.attachments.map((attachment) => attachment.filename)).toEqual(['q.pdf'])
  })

  it("does not take a signed structure without the server's signature report for a verified signature", async () => {
    await signIn(inbox({ mime: SIGNED }))
    const message = await readMessage('INBOX', '5')
    expect(message.smime).toMatchObject({ signed: true })
    expect(message.smime?.verified).toBeUndefined()
  })

  it('reads an encrypted message once and lists no encryption part', async () => {
    await signIn(inbox({ mime: ENCRYPTED }))
    const message = await readMessage('INBOX', '5')

    expect(requests().slice(1)).toEqual([READ])
    expect(message.smime).toEqual({ signed: false, encrypted: true })
    expect(message.attachments).toEqual([])
  })

  it('still answers a signed message when the certificate read fails', async () => {
    await signIn(inbox({ mime: SIGNED, smime: SIGNER }))
    sim.configure({ requestFaults: [{ request: 'folderRead', attrs: { x509: 'base64' }, errorText: 'Certificate unavailable' }] })
    const message = await readMessage('INBOX', '5')

    expect(requests().slice(1)).toEqual([READ, CERTIFICATE_READ])
    expect(message.smime).toMatchObject({ signed: true, signerEmail: 'ann@example.test', signerName: 'Ann Lee' })
    expect(message.smime!.x509Base64).toBeUndefined()
  })

  it("rejects with the server's text when the read fails", async () => {
    await signIn(inbox({}))
    await expect(readMessage('INBOX', '99')).rejects.toThrow('Message 99 not found')
  })
})

describe('finding a calendar invitation in a read', () => {
  it.each([
    ['an invitation', INVITATION, { type: 'vevent', method: 'REQUEST', uid: 'ev-1', summary: 'Planning', dtStart: '20260120T100000' }],
    ['nothing in a plain message', '<MIME type="text" subtype="plain" partID="1">Hi</MIME>', undefined],
  ])('finds %s', async (_, mime, expected) => {
    await signIn(inbox({ mime }))
    const folder = await getFolderHandle('INBOX')
    const { data } = await getTARNELClient().request('folderRead', { folder, UID: '5', totalSizeLimit: '100000' })

    const found = extractCalendarRequest(data)
    if (expected) expect(found).toMatchObject(expected)
    else expect(found).toBeUndefined()
  })
})
