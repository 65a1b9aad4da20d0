// The records the mail store keeps: listed messages, once opened with their content.
import type { EmailAttachment, EmailSummary, FullMessage, ICalendarRequest, SmimeInfo, SyncRequest } from '../../services/mail/list'

/** What opening a message adds to its list entry. */
export interface MessageContent {
  htmlBody?: string
  textBody?: string
  attachments?: EmailAttachment[] | NativeAttachment[]
  headers?: Record<string, string> | [string, string][]
  subject?: string
  from?: string
  to?: string
  cc?: string
  bcc?: string
  messageId?: string
  references?: string
  syncRequest?: SyncRequest
  iCalendarRequest?: ICalendarRequest
  smime?: SmimeInfo
}

export type MailListEntry = EmailSummary & MessageContent & { preview?: string }

/** An attachment of a native-mode message, as the mail view reads it. */
export interface NativeAttachment {
  filename: string
  name: string
  type: string
  contentType: string
  size: number
  partId: string
  innerEmail?: {
    subject: string
    from: string
    to: string
    cc: string
    date: string
    htmlBody: string
    textBody: string
    attachments: NativeAttachment[]
  }
}

export type FullContent = FullMessage | MessageContent

/** A signer's certificate offered for saving. */
export interface PendingCertificate {
  email: string
  name: string
  x509Base64: string
}
