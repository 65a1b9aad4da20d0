// The mail store's folders and list: the mailbox tree, loading a server folder
// (through the listing service, which shows the cache first), paging, the
// native IMAP mode's folders, the server's folder events and the offline
// cache's passes over the tree.
import { computed } from 'vue'
import { errorText } from '../../services/core/errorText'
import { closeFolder, nativeMailboxOf } from '../../services/mail/list'
import { listingPage, listMailbox, type ListingDisplay } from '../../services/mail/list/mailboxListing'
import { findMailboxNode, loadMailboxTree } from '../../services/mail/mailboxes'
import * as offlineSync from '../../services/mail/sync'
import { createSingleFlight } from '../../services/core/singleFlight'
import { createClientBinding } from '../../services/core/tarnel/clientBinding'
import { handleFolderReport, handleMailboxModified, refreshShownFolder, type FolderEventTarget } from './folderEvents'
import { createListNotifier } from './listNotifier'
import type { MailState } from './state'

/** Reports a refresh of the shown folder waits for while one runs. */
export const LIST_NOTIFY_THRESHOLD = 300
export const LIST_NOTIFY_DEBOUNCE_MS = 200
/** The pause before the next page of a listing is fetched. */
export const LOAD_MORE_DELAY_MS = 300

export function folderList(state: MailState) {
  const {
    mailboxes,
    currentFolder,
    ownEmails,
    emails,
    selectedIds,
    selectedEmailUid,
    loading,
    error,
    encryptedMailboxError,
    cacheMode,
    cachedEmailCount,
    totalEmailCount,
  } = state
  let pagingTimer: ReturnType<typeof setTimeout> | null = null

  const unreadCount = computed(() => emails.value.filter((entry) => !entry.read).length)
  const currentMailbox = computed(() => findMailboxNode(mailboxes.value, currentFolder.value) ?? null)

  const notifier = createListNotifier({
    threshold: LIST_NOTIFY_THRESHOLD,
    debounceMs: LIST_NOTIFY_DEBOUNCE_MS,
    refresh: () => refreshShownFolder(currentFolder.value, ownEmails.value),
  })

  // The layout and the mail view both load the list when they mount: only the
  // last load started may set it, or an older answer could hide a new mailbox.
  let mailboxLoads = 0

  async function loadMailboxes(): Promise<void> {
    const load = ++mailboxLoads
    try {
      const tree = await loadMailboxTree()
      if (load === mailboxLoads) mailboxes.value = tree
    } catch (failure) {
      if (load === mailboxLoads) error.value = errorText(failure, 'Failed to load mailboxes')
    }
  }

  /**
   * Lists a mailbox that the user's own action made on the server (the Sent box that
   * the first send files its copy in): the tree shows it without waiting for the next
   * full listing. Other users' folders ("~…") are not the tree's own entries.
   */
  async function listMailboxIfNew(path: string): Promise<void> {
    if (path === '' || path.startsWith('~') || findMailboxNode(mailboxes.value, path)) return
    await loadMailboxes()
  }

  // Shows the steps of a listing while it runs.
  const listingDisplay: ListingDisplay = {
    showCached(cached) {
      ownEmails.value = cached
      cacheMode.value = true
      cachedEmailCount.value = totalEmailCount.value = cached.length
      loading.value = false
      return ownEmails.value
    },
    browsing() {
      cacheMode.value = false
    },
  }

  async function loadFolder(folder: string | undefined, force: boolean): Promise<void> {
    const target = folder ?? currentFolder.value
    if (nativeMailboxOf(target)) return
    // A fresh open: the server's handle may hold the state of an earlier session. The
    // cached list is shown while the handle closes.
    const closing = force || (folder !== undefined && folder !== currentFolder.value) ? closeFolder(target).catch(() => undefined) : undefined
    currentFolder.value = target
    loading.value = true
    error.value = null
    encryptedMailboxError.value = false
    selectedIds.value = new Set()
    notifier.setTemporary(true)
    try {
      const listing = await listMailbox(target, force, listingDisplay, closing)
      // A cached list is already shown and was kept in step in place.
      if (!listing.fromCache) ownEmails.value = listing.list
      totalEmailCount.value = listing.total
    } catch (failure) {
      if (errorText(failure, '').includes('encrypted mailbox')) encryptedMailboxError.value = true
      else error.value = errorText(failure, 'Failed to load emails')
    } finally {
      loading.value = false
      notifier.setTemporary(false)
    }
  }

  const folderLoads = createSingleFlight(loadFolder)
  // A large cached folder shows its first rows long before its load ends. Another
  // mailbox chosen meanwhile is the user's newest wish: it runs once that load ends
  // (the last choice wins). A repeated load of the folder being loaded is dropped.
  let chosenMeanwhile: [string, boolean] | null = null

  /** Loads a folder, one load at a time. */
  async function loadEmails(folder?: string, force = false): Promise<void> {
    if (folderLoads.isExecuting()) {
      if (folder !== undefined && folder !== currentFolder.value) chosenMeanwhile = [folder, force]
      return
    }
    await folderLoads.execute(folder, force)
    const next = chosenMeanwhile
    chosenMeanwhile = null
    if (next) void loadEmails(...next)
  }

  function loadMore(): Promise<void> {
    const folder = currentFolder.value
    if (nativeMailboxOf(folder) || cacheMode.value || loading.value || pagingTimer) return Promise.resolve()
    loading.value = true
    return new Promise((done) => {
      pagingTimer = setTimeout(async () => {
        try {
          const from = ownEmails.value.length
          const page = await listingPage(folder, from)
          // A page of a folder left meanwhile belongs to no list shown.
          if (folder === currentFolder.value) ownEmails.value.push(...page)
        } catch (failure) {
          error.value = errorText(failure, 'Failed to load more')
        } finally {
          loading.value = false
          pagingTimer = null
          done()
        }
      }, LOAD_MORE_DELAY_MS)
    })
  }

  function cancelPaging(): void {
    if (pagingTimer) clearTimeout(pagingTimer)
    pagingTimer = null
  }

  /** The native IMAP mode shows one of its mailboxes: nothing of the server folder stays selected. */
  function showNativeMailbox(folder: string): void {
    currentFolder.value = folder
    selectedEmailUid.value = null
  }

  /** The native IMAP mode ended: the server account's inbox is shown again. */
  function showServerInbox(): Promise<void> {
    currentFolder.value = 'INBOX'
    selectedEmailUid.value = null
    return loadEmails('INBOX')
  }

  const eventTarget: FolderEventTarget = {
    mailboxes: () => mailboxes.value,
    currentFolder: () => currentFolder.value,
    list: () => ownEmails.value,
    notifier,
  }

  const asyncHandlers = createClientBinding((client) => [
    client.onAsync('mailboxModified', (element) => handleMailboxModified(eventTarget, element)),
    client.onAsync('folderReport', (element) => handleFolderReport(eventTarget, element)),
  ])

  function registerAsyncHandlers(): void {
    asyncHandlers.bind()
  }

  /** After a silent login: the list hears the new session and shows the server folder as that session has it. */
  async function rebindAsyncHandlers(): Promise<void> {
    if (!asyncHandlers.rebind() || nativeMailboxOf(currentFolder.value)) return
    await loadEmails(currentFolder.value)
  }

  function syncAllCachedFolders(): Promise<void> {
    return offlineSync.syncAllCachedFolders(mailboxes.value, currentFolder.value)
  }

  function syncFolderForSearch(folder: string): Promise<boolean> {
    return offlineSync.syncFolderForSearch(folder)
  }

  return {
    notifier,
    unreadCount,
    currentMailbox,
    loadMailboxes,
    listMailboxIfNew,
    loadEmails,
    loadMore,
    cancelPaging,
    showNativeMailbox,
    showServerInbox,
    registerAsyncHandlers,
    rebindAsyncHandlers,
    syncAllCachedFolders,
    syncFolderForSearch,
  }
}
