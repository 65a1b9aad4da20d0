// The composer's two S/MIME switches as the sender changes. The account itself and
// its send-as identities start from the preferences; an IMAP account signs when it
// has a certificate file of its own and never starts encrypting.
import type { AccountConfig } from '../imap/records'
import { defaultMessageOptions, IMAP_SENDER_PREFIX, isImapSender, type MessageOptions } from './formState'

export type SmimeSwitches = Pick<MessageOptions, 'signMessage' | 'encryptMessage'>

/**
 * The switches for an IMAP sender. The sender's own account decides: signing for an
 * account without a certificate file could only fail. Without the account list
 * (the IMAP accounts could not be read) both are off.
 */
export function applyImapSignDefault(sender: string, accounts: readonly AccountConfig[] | null): SmimeSwitches {
  const account = accounts?.find((candidate) => IMAP_SENDER_PREFIX + candidate.id === sender)
  return { signMessage: Boolean(account?.smime_p12_path), encryptMessage: false }
}

/**
 * The switches after the sender changed from `previous` (null as the form opens) to
 * `next`; null when they stay as they are (between two IMAP accounts, between the
 * account and its identities, or a form opening for the account itself).
 */
export function smimeSwitchesForSender(previous: string | null, next: string, accounts: readonly AccountConfig[] | null): SmimeSwitches | null {
  const wasImap = previous !== null && isImapSender(previous)
  if (isImapSender(next)) return wasImap ? null : applyImapSignDefault(next, accounts)
  if (!wasImap) return null
  const { signMessage, encryptMessage } = defaultMessageOptions()
  return { signMessage, encryptMessage }
}
