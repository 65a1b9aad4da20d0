// Reading one whole message, with what it says about S/MIME.
import { extractICalendarRequest, parseFullEmail, reviveEmailDate } from '../../core/engine/mail'
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'
import { requestInLocalTime } from '../../groupware/calendar/events'
import { getFolderHandle } from './folders'
import type { FullMessage, ICalendarRequest, SmimeInfo } from './types'

const READ_SIZE_LIMIT = '10000000'
const CERTIFICATE_READ_SIZE_LIMIT = '100000'

export async function readMessage(mailbox: string, uid: string): Promise<FullMessage> {
  const folder = await getFolderHandle(mailbox)
  const client = getTARNELClient()
  const { data } = await client.request('folderRead', { folder, UID: uid, totalSizeLimit: READ_SIZE_LIMIT })
  const message = parseFullMessage(data, mailbox, uid)
  if (message.smime?.signed && !message.smime.x509Base64) {
    // The plain read leaves out the signer's certificate; a second, small read asks for it.
    try {
      const answer = await client.request('folderRead', {
        folder,
        UID: uid,
        x509: 'base64',
        totalSizeLimit: CERTIFICATE_READ_SIZE_LIMIT,
      })
      const signer = parseFullMessage(answer.data, mailbox, uid).smime
      if (signer?.x509Base64) {
        message.smime.x509Base64 = signer.x509Base64
        if (signer.verified) message.smime.verified = true
        if (signer.signerEmail) message.smime.signerEmail = signer.signerEmail
        if (signer.signerName) message.smime.signerName = signer.signerName
      }
    } catch {
      // the message reads as well without its certificate
    }
  }
  return message
}

/** The message of a read's answer; the signature parts themselves are no attachments. */
export function parseFullMessage(data: TARNELElement[], mailbox: string, uid: string): FullMessage {
  const parsed = parseFullEmail<Partial<FullMessage> & { date?: string | Date }>(data, mailbox, uid)
  const message = reviveEmailDate({ ...parsed, date: parsed.date ?? '' }) as unknown as FullMessage
  message.attachments = (parsed.attachments ?? []).filter(
    (attachment) => !attachment.type.includes('pkcs7-signature') && !attachment.type.includes('pkcs7-mime'),
  )
  const smime = readSmime(data)
  if (smime) message.smime = smime
  if (message.iCalendarRequest) message.iCalendarRequest = requestInLocalTime(message.iCalendarRequest, data)
  return message
}

/** The first calendar invitation found in the answer's elements, in order. */
export function extractCalendarRequest(data: TARNELElement[]): ICalendarRequest | undefined {
  for (const element of data) {
    const found = extractICalendarRequest<ICalendarRequest>(element)
    if (found) return found
  }
  return undefined
}

function text(value: TARNELElement[string]): string | undefined {
  return typeof value === 'string' ? value : undefined
}

function firstChild(element: TARNELElement, ...names: string[]): TARNELElement | undefined {
  return element._children?.find((child) => names.includes(child._tagName))
}

function readSignerCertificate(x509: TARNELElement, info: SmimeInfo): void {
  const email = text(x509.subject)
  const subject = firstChild(x509, 'subject')
  const name = subject ? text(firstChild(subject, 'cn', 'commonName')?._text) : undefined
  const base64 = text(firstChild(x509, 'base64')?._text)
  if (email) info.signerEmail = email
  if (name) info.signerName = name
  if (base64) info.x509Base64 = base64
}

function readSmime(data: TARNELElement[]): SmimeInfo | undefined {
  const folderMessage = data.find((element) => element._tagName === 'folderMessage')
  const email = folderMessage && firstChild(folderMessage, 'EMail')
  if (!email) return undefined
  const info: SmimeInfo = { signed: false, encrypted: false }
  // Depth first in document order, without recursion: the tree is the server's.
  const stack: TARNELElement[] = [email]
  while (stack.length > 0) {
    const element = stack.pop()!
    if (element._tagName === 'MIME') {
      if (element.type === 'multipart' && element.subtype === 'signed') {
        info.signed = true
        const digest = text(element.digesterName) ?? text(element['Type-micalg'])
        if (digest) info.digestAlgorithm = digest
      } else if (element.type === 'application' && (element.subtype === 'x-pkcs7-mime' || element.subtype === 'pkcs7-mime')) {
        info.encrypted = true
      }
    } else if (element._tagName === 'SMIMESignature') {
      info.signed = true
      info.verified = true
      for (const child of element._children ?? []) if (child._tagName === 'x509') readSignerCertificate(child, info)
    }
    const children = element._children ?? []
    for (let i = children.length - 1; i >= 0; i--) stack.push(children[i]!)
  }
  return info.signed || info.encrypted ? info : undefined
}
