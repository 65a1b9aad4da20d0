// The records of the native IMAP mode as they cross the command bridge (and
// the loopback API of the other bridge host, which answers the same shapes).
// Keys are the native side's own: lower case with underscores.

export interface ImapAddress {
  name: string
  email: string
}

export interface AccountConfig {
  id: string
  name: string
  account_type: 'standard'
  email: string
  imap_host?: string | null
  imap_port?: number | null
  imap_tls?: boolean | null
  smtp_host?: string | null
  smtp_port?: number | null
  smtp_tls?: boolean | null
  caldav_url?: string | null
  carddav_url?: string | null
  tarnel_url?: string | null
  username: string
  /** Listing answers it empty; on update an empty one keeps the stored secret. */
  password: string
  oauth2_token?: string | null
  smime_p12_path?: string | null
  smime_p12_password?: string | null
}

/** What the settings form hands in: the account type is always added here. */
export type AccountSettings = Partial<Omit<AccountConfig, 'id' | 'account_type'>>

export interface MailboxInfo {
  path: string
  name: string
  /** "inbox" marks the inbox; other kind names are the native listing's own. */
  mailbox_type: string
  total: number
  unseen: number
  children: MailboxInfo[]
}

export interface MessageSummary {
  /** The IMAP UID in decimal, handed back unchanged to the message commands. */
  uid: string
  mailbox: string
  subject: string
  from: ImapAddress[]
  to: ImapAddress[]
  cc: ImapAddress[]
  date: string
  flags: string[]
  size: number
  has_attachments: boolean
  preview: string
}

export interface InnerEmail {
  subject: string
  from: string
  to: string
  cc: string
  date: string
  html_body: string
  text_body: string
  attachments: AttachmentInfo[]
}

export interface AttachmentInfo {
  /** The part number, handed back as `partId` to fetch the content. */
  id: string
  filename: string
  content_type: string
  size: number
  inner_email?: InnerEmail
}

export interface MessageDetail {
  uid: string
  mailbox: string
  subject: string
  from: ImapAddress[]
  to: ImapAddress[]
  cc: ImapAddress[]
  bcc: ImapAddress[]
  date: string
  flags: string[]
  text_body: string
  html_body: string
  attachments: AttachmentInfo[]
  headers: [string, string][]
}

/** One part of the program's batch answer, in the order the part ids were asked for. */
export interface AttachmentPart {
  part_id: string
  data_base64: string
  size: number
}

export interface AttachmentData {
  filename: string
  content_type: string
  data_base64: string
}

export interface SendRequest {
  from: ImapAddress
  to: ImapAddress[]
  cc: ImapAddress[]
  bcc: ImapAddress[]
  subject: string
  text_body: string
  html_body: string
  attachments: AttachmentData[]
  in_reply_to?: string | null
  references?: string | null
  save_to_sent: boolean
  sign_message: boolean
  encrypt_message: boolean
}

/**
 * What a successful send answers: null, or, when the copy for the Sent mailbox could not be
 * stored, why not. The message went out either way; the sender should be told of the copy.
 */
export type SendOutcome = null | { sent_copy_error: string }

/** A message as the composer hands it in; the switches and empty lists have defaults. */
export type OutgoingMessage = Omit<SendRequest, 'bcc' | 'attachments' | 'save_to_sent' | 'sign_message' | 'encrypt_message'> &
  Partial<Pick<SendRequest, 'bcc' | 'attachments' | 'save_to_sent' | 'sign_message' | 'encrypt_message'>>
