// The store "mail": the mail view's model. It holds the mailbox tree, the shown
// folder's list (paged from the server or shown from the offline cache), the
// selection and the opened message, conversation threads, and the actions
// that change messages; it keeps the offline cache, its index rows and the
// server mail index in step with them. While the native IMAP mode is active
// the "imap" store's list takes the place of the store's own. Failures end in
// `error`. Each concern lives in its own part under mailStore/.
import { defineStore } from 'pinia'
import { clearSessionSyncTracking } from '../services/mail/cache/cacheIndex'
import { registerReset } from '../services/core/resetRegistry'
import { messageContent } from './mailStore/content'
import { messageFlags } from './mailStore/flags'
import { folderList } from './mailStore/list'
import { messageRemoval } from './mailStore/removal'
import { messageSelection } from './mailStore/selection'
import { createMailState } from './mailStore/state'
import { conversationThreadsOf } from './mailStore/threads'

export { PAGE_SIZE } from '../services/mail/list/mailboxListing'
export { LIST_NOTIFY_DEBOUNCE_MS, LIST_NOTIFY_THRESHOLD, LOAD_MORE_DELAY_MS } from './mailStore/list'
export type { SearchResultView } from './mailStore/selection'
export type { MailListEntry, MessageContent, PendingCertificate } from './mailStore/types'

export const useMailStore = defineStore('mail', () => {
  const state = createMailState()
  const list = folderList(state)
  const selection = messageSelection(state)
  const content = messageContent(state, selection)
  const flags = messageFlags(state, selection, list.notifier)
  const removal = messageRemoval(state, selection, list.notifier)
  const threads = conversationThreadsOf(state)

  function $reset(): void {
    list.cancelPaging()
    state.mailboxes.value = []
    state.currentFolder.value = 'INBOX'
    state.ownEmails.value = []
    state.selectedIds.value = new Set()
    state.selectedEmailUid.value = null
    state.selectedEmailFolder.value = null
    state.loading.value = false
    state.error.value = null
    state.cacheMode.value = false
    state.cachedEmailCount.value = 0
    state.totalEmailCount.value = 0
    state.searchContents.value = {}
    state.conversationMode.value = false
    state.conversationThreads.value = []
    state.selectedThreadId.value = null
    state.sentEmails.value = []
    state.sentLoaded.value = false
    state.threadEmailContents.value = {}
    clearSessionSyncTracking()
  }

  registerReset('mailStore', $reset)

  return {
    mailboxes: state.mailboxes,
    currentFolder: state.currentFolder,
    emails: state.emails,
    selectedIds: state.selectedIds,
    selectedEmailUid: state.selectedEmailUid,
    selectedEmailFolder: state.selectedEmailFolder,
    hoveredEmailUid: state.hoveredEmailUid,
    loading: state.loading,
    error: state.error,
    encryptedMailboxError: state.encryptedMailboxError,
    pendingCertificate: state.pendingCertificate,
    cacheMode: state.cacheMode,
    cachedEmailCount: state.cachedEmailCount,
    totalEmailCount: state.totalEmailCount,
    searchContents: state.searchContents,
    conversationMode: state.conversationMode,
    conversationThreads: state.conversationThreads,
    selectedThreadId: state.selectedThreadId,
    threadEmailContents: state.threadEmailContents,
    selectedEmails: selection.selectedEmails,
    selectedEmail: selection.selectedEmail,
    unreadCount: list.unreadCount,
    currentMailbox: list.currentMailbox,
    selectedThread: threads.selectedThread,
    showNativeMailbox: list.showNativeMailbox,
    showServerInbox: list.showServerInbox,
    loadMailboxes: list.loadMailboxes,
    listMailboxIfNew: list.listMailboxIfNew,
    loadEmails: list.loadEmails,
    loadMore: list.loadMore,
    toggleSelect: selection.toggleSelect,
    selectAll: selection.selectAll,
    deselectAll: selection.deselectAll,
    selectEmail: selection.selectEmail,
    loadEmailContent: content.loadEmailContent,
    markSelectedAsRead: flags.markSelectedAsRead,
    markSelectedAsUnread: flags.markSelectedAsUnread,
    deleteSelected: removal.deleteSelected,
    deleteEmails: removal.deleteEmails,
    moveSelected: removal.moveSelected,
    toggleFlagged: flags.toggleFlagged,
    toggleLabel: flags.toggleLabel,
    toggleConversationMode: threads.toggleConversationMode,
    selectThread: threads.selectThread,
    loadThreadEmailContent: threads.loadThreadEmailContent,
    rebuildThreads: threads.rebuildThreads,
    registerAsyncHandlers: list.registerAsyncHandlers,
    rebindAsyncHandlers: list.rebindAsyncHandlers,
    syncAllCachedFolders: list.syncAllCachedFolders,
    syncFolderForSearch: list.syncFolderForSearch,
    $reset,
  }
})
