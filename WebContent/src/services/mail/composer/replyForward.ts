// What a reply or a forward takes over from the message it answers.
import { splitAddresses } from '../../core/engine/mail'
import { getAccountName } from '../../core/prefs'
import type { ForwardAttachment } from './composerWindows'
import { replaceCidReferences, type CidPart } from './sessionUrls'

/** The fields of a read message that a reply or forward uses. */
export interface AnsweredMessage {
  uid: string | number
  folder?: string
  from: string
  to?: string
  cc?: string
  toList?: string[]
  ccList?: string[]
  subject: string
  date?: Date | string
  htmlBody?: string
  textBody?: string
  messageId?: string
  references?: string
  attachments?: (CidPart & { type?: string; size?: number; disposition?: string })[]
}

/** Points the body's "cid:" pictures at the session URLs of the message's parts. */
export function rewriteCidUrls(html: string, message: AnsweredMessage): string {
  if (!message.attachments?.length) return html
  return replaceCidReferences(html, message.attachments, message.folder || 'INBOX', message.uid)
}

/** A display name holding a comma or semicolon is quoted, so the address stays one recipient. */
export function quoteDisplayName(address: string): string {
  if (address.startsWith('"')) return address
  const match = /^(.*?)\s*(<[^<>]*>)\s*$/.exec(address)
  if (!match) return address
  const name = match[1].trim()
  if (!name || !/[,;]/.test(name)) return address
  return '"' + name + '" ' + match[2]
}

/** The answered body: the HTML body with its pictures pointed at the server, else the text body. */
export function answeredBody(message: AnsweredMessage): string {
  if (message.htmlBody) return rewriteCidUrls(message.htmlBody, message)
  return message.textBody ?? ''
}

/** The subject with the prefix in front, unless it starts with it already (case matters). */
export function prefixedSubject(subject: string, prefix: string): string {
  return subject.startsWith(prefix) ? subject : prefix + ' ' + subject
}

function addressList(list: string[] | undefined, text: string | undefined): string[] {
  if (list?.length) return [...list]
  return text ? splitAddresses(text) : []
}

/** The Cc of a reply to all: the message's To and Cc without the own account. */
export function replyAllCc(message: AnsweredMessage): string[] {
  const candidates = [...addressList(message.toList, message.to), ...addressList(message.ccList, message.cc)]
  const own = getAccountName().toLowerCase()
  if (!own) return candidates
  return candidates.filter((address) => !address.toLowerCase().includes(own))
}

export function messageDate(message: AnsweredMessage): Date {
  const date = message.date instanceof Date ? message.date : message.date ? new Date(message.date) : null
  return date && !Number.isNaN(date.getTime()) ? date : new Date()
}

/** The attachments a forward carries by reference: every one not shown inline. */
export function forwardAttachmentsOf(message: AnsweredMessage): ForwardAttachment[] {
  return (message.attachments ?? [])
    .filter((attachment) => attachment.disposition !== 'inline')
    .map((attachment) => ({
      partId: attachment.partId,
      name: attachment.filename,
      size: attachment.size ?? 0,
      type: attachment.type ?? '',
      contentId: attachment.contentID,
      mailbox: message.folder || 'INBOX',
      uid: message.uid,
    }))
}
