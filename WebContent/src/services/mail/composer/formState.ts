// What a composer form holds when it hands a message to a send path or a draft save.
import { getSendAsDisabled, getSendAsGrantors, getSendAsUseOwnSent } from '../../settings/accessRights'
import { prefText } from '../../core/prefs'
import type { ComposeAttachment, ReplyContext } from './composerWindows'

export type MessagePriority = 'normal' | 'high'

export interface MessageOptions {
  /** The chosen signature's HTML; empty for none. */
  signature: string
  priority: MessagePriority
  requestReadReceipt: boolean
  requestDeliveryReceipt: boolean
  signMessage: boolean
  encryptMessage: boolean
}

export interface SendAsIdentity {
  email: string
  realName: string
  /** Empty when the identity's copies go to the own Sent box. */
  sentBox: string
}

export interface ComposerFormState {
  to: string[]
  cc: string[]
  bcc: string[]
  subject: string
  /** The outgoing HTML: editor content, signature and quoted block. */
  html: string
  attachments: ComposeAttachment[]
  options: MessageOptions
  replyTo?: ReplyContext
  /** Empty for the account itself, an address for a send-as identity, "imap:" + id for an IMAP account. */
  sender: string
  sendAsIdentities: SendAsIdentity[]
  draftUID?: number
  draftMailbox?: string
}

export const IMAP_SENDER_PREFIX = 'imap:'

export function isImapSender(sender: string): boolean {
  return sender.startsWith(IMAP_SENDER_PREFIX)
}

/** The options a new composer starts with for the account itself and its send-as identities. */
export function defaultMessageOptions(): MessageOptions {
  return {
    signature: '',
    priority: 'normal',
    requestReadReceipt: false,
    requestDeliveryReceipt: false,
    signMessage: prefText('SendMailSigned') === 'YES',
    encryptMessage: prefText('SendMailEncrypted') === 'YES',
  }
}

/** The identities the user may send as: granted and not switched off. */
export function readSendAsIdentities(): SendAsIdentity[] {
  const disabled = new Set(getSendAsDisabled())
  const ownSent = new Set(getSendAsUseOwnSent())
  return getSendAsGrantors()
    .filter((grantor) => !disabled.has(grantor.email))
    .map((grantor) => ({ email: grantor.email, realName: grantor.realName, sentBox: ownSent.has(grantor.email) ? '' : grantor.sentBox }))
}
