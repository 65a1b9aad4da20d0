// The mail store's conversation view: the shown list and the sent mailbox's
// messages joined into threads, rebuilt whenever the list changes, and the
// contents of the messages opened in a thread.
import { computed, watch } from 'vue'
import { browseFolder, buildConversationThreads, readMessage } from '../../services/mail/list'
import { prefText } from '../../services/core/prefs'
import { contentKey, type MailState } from './state'

/** The sent mailbox's messages that take part in threads. */
const SENT_THREAD_WINDOW = { from: 0, till: 999 }

export function conversationThreadsOf(state: MailState) {
  const {
    emails,
    currentFolder,
    selectedEmailUid,
    conversationMode,
    conversationThreads,
    selectedThreadId,
    sentEmails,
    sentLoaded,
    threadEmailContents,
  } = state

  const selectedThread = computed(() => conversationThreads.value.find((thread) => thread.id === selectedThreadId.value) ?? null)

  function rebuildThreads(): void {
    if (!conversationMode.value) return
    const sent = sentEmails.value
    const withSent = sent.length > 0 && sent[0]!.folder !== currentFolder.value ? [...emails.value, ...sent] : emails.value
    conversationThreads.value = buildConversationThreads(withSent)
  }

  async function toggleConversationMode(): Promise<void> {
    conversationMode.value = !conversationMode.value
    selectedThreadId.value = null
    if (!conversationMode.value) {
      conversationThreads.value = []
      return
    }
    if (!sentLoaded.value) {
      sentLoaded.value = true
      sentEmails.value = await browseFolder(prefText('SentBox') || 'Sent Items', SENT_THREAD_WINDOW).catch(() => [])
    }
    rebuildThreads()
  }

  // Pages appended and reported changes alter the list in place.
  watch(emails, rebuildThreads, { deep: 1 })

  async function loadThreadEmailContent(folder: string, uid: string): Promise<void> {
    const key = contentKey(folder, uid)
    if (threadEmailContents.value[key]) return
    try {
      const message = await readMessage(folder, uid)
      threadEmailContents.value = { ...threadEmailContents.value, [key]: message }
    } catch {
      // the thread view shows the summary alone
    }
  }

  function selectThread(id: string | null): void {
    selectedThreadId.value = id
    selectedEmailUid.value = null
    const latest = selectedThread.value?.emails.at(-1)
    if (latest) void loadThreadEmailContent(latest.folder, latest.uid)
  }

  return { selectedThread, rebuildThreads, toggleConversationMode, loadThreadEmailContent, selectThread }
}
