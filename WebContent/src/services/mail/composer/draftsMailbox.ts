// The server account's drafts mailbox, and whether a stored message is one of its drafts.
import { prefText } from '../../core/prefs'

export function draftsMailbox(): string {
  return prefText('DraftsBox') || 'Drafts'
}

/**
 * A composer replaces or removes only a draft of the drafts mailbox: the message a
 * reply answers, or any other stored message, must survive the save and the send.
 */
export function isStoredDraft(uid: number | undefined, mailbox: string | undefined): uid is number {
  return uid !== undefined && mailbox === draftsMailbox()
}
