// The records of the mail module: what an open mailbox reports, a message
// summary of a listing and a fully read message, as the engine writes them
// with their dates turned into date values.

/** What the last open of a mailbox reported. */
export interface FolderRecord {
  handle: string
  mailbox: string
  /** 0 when the server sent none. */
  uidValidity: number
  /** 0 when the server sent none. */
  messageCount: number
  syncID?: string
}

/** A mailbox that is open now, under its handle. */
export interface OpenFolder {
  handle: string
  mailbox: string
}

/** What a listed and a read message both say about it; addresses joined with ", ". */
export interface MessageBasics {
  uid: string
  folder: string
  from: string
  to: string
  cc?: string
  bcc?: string
  subject: string
  date: Date
  size: number
}

/** One message of a listing (the engine's summary record). */
export interface EmailSummary extends MessageBasics {
  toList?: string[]
  ccList?: string[]
  bccList?: string[]
  flags: string[]
  hasAttachment: boolean
  read: boolean
  flagged: boolean
}

export interface AttachedEmail {
  subject: string
  from: string
  to: string
  cc?: string
  date: string
  htmlBody: string
  textBody: string
  attachments: EmailAttachment[]
}

export interface EmailAttachment {
  partId: string
  filename: string
  type: string
  size: number
  contentID?: string
  disposition?: string
  innerEmail?: AttachedEmail
}

/** A client subscription offer carried inside a message. */
export interface SyncRequest {
  title: string
  request: string
  params: string
}

export interface InvitationPart {
  partId: string
  name?: string
  size?: number
}

/** A calendar invitation (or task request) carried inside a message. */
export interface ICalendarRequest {
  type: 'vtodo' | 'vevent'
  method: string
  uid: string
  summary: string
  percentComplete?: number
  priority?: number
  dtStart?: string
  dtEnd?: string
  due?: string
  location?: string
  status?: string
  organizer?: { name?: string; email: string }
  attendees?: { name?: string; email: string; partstat?: string }[]
  iCalendarXml: string
  attachmentParts?: InvitationPart[]
}

/** What a read message says about its signature and encryption. */
export interface SmimeInfo {
  signed: boolean
  encrypted: boolean
  /** The server checked the signature: it reported the signer in an SMIMESignature element. */
  verified?: boolean
  signerEmail?: string
  signerName?: string
  x509Base64?: string
  digestAlgorithm?: string
}

/** A fully read message. */
export interface FullMessage extends MessageBasics {
  htmlBody: string
  textBody: string
  attachments: EmailAttachment[]
  headers: Record<string, string>
  messageId?: string
  references?: string
  syncRequest?: SyncRequest
  iCalendarRequest?: ICalendarRequest
  smime?: SmimeInfo
}
