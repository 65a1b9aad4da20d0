// The mail store's state, shared by the parts that act on it. While the native
// IMAP mode is on, the list shown is the "imap" store's instead of its own.
import { computed, ref } from 'vue'
import type { ConversationThread, FullMessage } from '../../services/mail/list'
import type { MailboxNode } from '../../services/mail/mailboxes'
import { useImapStore } from '../imap'
import type { MailListEntry, MessageContent, PendingCertificate } from './types'

export function createMailState() {
  const ownEmails = ref<MailListEntry[]>([])
  return {
    mailboxes: ref<MailboxNode[]>([]),
    currentFolder: ref('INBOX'),
    /** The server folder's list as loaded. */
    ownEmails,
    /** The list shown: the native IMAP mode's while that is on, else the own list (which it sets). */
    emails: computed<MailListEntry[]>({
      get: () => {
        const native = useImapStore()
        return native.isImapMode ? native.emails : ownEmails.value
      },
      set: (list) => {
        ownEmails.value = list
      },
    }),
    selectedIds: ref<Set<string>>(new Set()),
    selectedEmailUid: ref<string | null>(null),
    selectedEmailFolder: ref<string | null>(null),
    hoveredEmailUid: ref<string | null>(null),
    loading: ref(false),
    error: ref<string | null>(null),
    encryptedMailboxError: ref(false),
    pendingCertificate: ref<PendingCertificate | null>(null),
    cacheMode: ref(false),
    cachedEmailCount: ref(0),
    totalEmailCount: ref(0),
    /** Contents of messages opened from search results, by folder and UID. */
    searchContents: ref<Record<string, MessageContent>>({}),
    conversationMode: ref(false),
    conversationThreads: ref<ConversationThread[]>([]),
    selectedThreadId: ref<string | null>(null),
    /** The sent mailbox's messages that take part in threads, loaded once. */
    sentEmails: ref<MailListEntry[]>([]),
    sentLoaded: ref(false),
    threadEmailContents: ref<Record<string, FullMessage>>({}),
  }
}

export type MailState = ReturnType<typeof createMailState>

export function withFlag(flags: readonly string[], flag: string, present: boolean): string[] {
  const without = flags.filter((existing) => existing !== flag)
  return present ? [...without, flag] : without
}

/** The key of a message's loaded content: its folder and UID. */
export function contentKey(folder: string, uid: string): string {
  return folder + ':' + uid
}

/** Cache and index work that follows a change; its failures never reach the view. */
export function background(work: Promise<unknown> | (() => Promise<unknown>)): void {
  const promise = typeof work === 'function' ? Promise.resolve().then(work) : work
  promise.catch(() => undefined)
}
