// The store "mail": the mail view's model. It holds the mailbox tree, the shown
// folder's list (paged from the server or shown from the offline cache), the
// selection and the opened message, conversation threads, and the actions
// that change messages; it keeps the offline cache, its index rows and the
// server mail index in step with them. While the native IMAP mode is active
// its list takes the place of the store's own. Failures end in `error`.
import { defineStore } from 'pinia'
import { computed, ref, watch, type Ref } from 'vue'
import { isDesktopHost } from '../platform/host'
import { clearSessionSyncTracking, deleteFromIndex, getIndexStats, indexEmails, markFolderSyncedThisSession } from '../services/mail/cache/cacheIndex'
import { dbRefreshEmailInUI, dbUpdateFlags } from '../services/mail/cache/indexEntries'
import {
  cacheEmailContent,
  cacheEmails,
  clearFolderCache,
  getAllCachedEmails,
  getCachedEmail,
  getCachedEmailContent,
  getFolderMeta,
  isCacheReady,
  removeCachedEmail,
  setFolderMeta,
  updateCachedEmail,
} from '../services/mail/cache/offlineCache'
import { errorText } from '../services/core/errorText'
import * as imap from '../services/mail/imap/client'
import {
  browseFolder,
  buildConversationThreads,
  closeFolder,
  deleteMessages,
  markMessagesRead,
  markMessagesUnread,
  moveMessages,
  nativeMailboxOf,
  openFolder,
  readMessage,
  removeFromThreads,
  setMessageFlagged,
  toggleMessageLabel,
  type ConversationThread,
  type FullMessage,
} from '../services/mail/list'
import { findMailboxNode, loadMailboxTree, type MailboxNode } from '../services/mail/mailboxes'
import { removeFromMailIndex } from '../services/mail/index'
import * as offlineSync from '../services/mail/sync'
import { prefText } from '../services/core/prefs'
import { registerReset } from '../services/core/resetRegistry'
import { removeSearchResults, restoreSearchResults, searchActive, searchResults, type SearchResult } from '../services/mail/search'
import { createSingleFlight } from '../services/core/singleFlight'
import { getTARNELClient } from '../services/core/tarnel'
import { handleFolderReport, handleMailboxModified, refreshShownFolder, type FolderEventTarget } from './mailStore/folderEvents'
import { createListNotifier } from './mailStore/listNotifier'
import { nativeMessageContent } from './mailStore/nativeContent'
import type { MailListEntry, MessageContent, PendingCertificate } from './mailStore/types'

export type { MailListEntry, MessageContent, PendingCertificate } from './mailStore/types'

/** Reports a refresh of the shown folder waits for while one runs. */
export const LIST_NOTIFY_THRESHOLD = 300
export const LIST_NOTIFY_DEBOUNCE_MS = 200
/** The pause before the next page of a listing is fetched. */
export const LOAD_MORE_DELAY_MS = 300
export const PAGE_SIZE = 50
/** The sent mailbox's messages that take part in threads. */
const SENT_THREAD_WINDOW = { from: 0, till: 999 }

interface SelectionGroup {
  folder: string
  uids: string[]
}

function withFlag(flags: readonly string[], flag: string, present: boolean): string[] {
  const without = flags.filter((existing) => existing !== flag)
  return present ? [...without, flag] : without
}

/** The bare address of a "Name <address>" text. */
function senderAddress(from: string): string {
  return from.replace(/^[^<]*</, '').replace(/>.*$/, '').trim()
}

function contentKey(folder: string, uid: string): string {
  return folder + ':' + uid
}

function background(work: Promise<unknown> | (() => Promise<unknown>)): void {
  const promise = typeof work === 'function' ? Promise.resolve().then(work) : work
  promise.catch(() => undefined)
}

export const useMailStore = defineStore('mail', () => {
  const mailboxes = ref<MailboxNode[]>([])
  const currentFolder = ref('INBOX')
  const ownEmails = ref<MailListEntry[]>([])
  const selectedIds = ref<Set<string>>(new Set())
  const selectedEmailUid = ref<string | null>(null)
  const selectedEmailFolder = ref<string | null>(null)
  const hoveredEmailUid = ref<string | null>(null)
  const loading = ref(false)
  const error = ref<string | null>(null)
  const encryptedMailboxError = ref(false)
  const pendingCertificate = ref<PendingCertificate | null>(null)
  const cacheMode = ref(false)
  const cachedEmailCount = ref(0)
  const totalEmailCount = ref(0)
  const searchContents = ref<Record<string, MessageContent>>({})
  const conversationMode = ref(false)
  const conversationThreads = ref<ConversationThread[]>([])
  const selectedThreadId = ref<string | null>(null)
  const sentEmails = ref<MailListEntry[]>([])
  const sentLoaded = ref(false)
  const threadEmailContents = ref<Record<string, FullMessage>>({})
  const certificateOffers = new Set<string>()

  // The native IMAP store's list and mode flag, once it registered them.
  const imapSource: { list: Ref<MailListEntry[]> | null; mode: Ref<boolean> | null } = { list: null, mode: null }
  const imapSourceVersion = ref(0)
  let pagingTimer: ReturnType<typeof setTimeout> | null = null
  let asyncUnsubscribers: (() => void)[] = []

  const nativeModeActive = () => imapSourceVersion.value > 0 && Boolean(imapSource.mode?.value && imapSource.list)

  const emails = computed<MailListEntry[]>({
    get: () => (nativeModeActive() ? imapSource.list!.value : ownEmails.value),
    set: (list) => {
      ownEmails.value = list
    },
  })

  const selectedEmails = computed(() => emails.value.filter((entry) => selectedIds.value.has(entry.uid)))

  const selectedEmail = computed<MailListEntry | SearchResultView | null>(() => {
    const uid = selectedEmailUid.value
    if (uid === null) return null
    if (searchActive.value) {
      const result = searchResults.value.find((candidate) => candidate.uid === uid && candidate.mailbox === selectedEmailFolder.value)
      if (!result) return null
      return { ...searchResultView(result), ...(searchContents.value[contentKey(result.mailbox, uid)] ?? {}) }
    }
    return emails.value.find((entry) => entry.uid === uid) ?? null
  })

  const unreadCount = computed(() => emails.value.filter((entry) => !entry.read).length)
  const currentMailbox = computed(() => findMailboxNode(mailboxes.value, currentFolder.value) ?? null)
  const selectedThread = computed(() => conversationThreads.value.find((thread) => thread.id === selectedThreadId.value) ?? null)

  const notifier = createListNotifier({
    threshold: LIST_NOTIFY_THRESHOLD,
    debounceMs: LIST_NOTIFY_DEBOUNCE_MS,
    refresh: () => refreshShownFolder(currentFolder.value, ownEmails.value),
  })

  // ---- the native IMAP mode's list ------------------------------------------

  function registerImapSource(list: Ref<MailListEntry[]>, mode: Ref<boolean>): void {
    imapSource.list = list
    imapSource.mode = mode
    imapSourceVersion.value += 1
  }

  function nativeList(): MailListEntry[] {
    return imapSource.list?.value ?? []
  }

  function setNativeList(list: MailListEntry[]): void {
    if (imapSource.list) imapSource.list.value = list
  }

  // ---- mailboxes and folders ----------------------------------------------------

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

  /** Shows the folder's cached list at once; answers whether one is shown. */
  async function showCachedList(folder: string): Promise<boolean> {
    const cached = (await getAllCachedEmails(folder)).filter((entry) => typeof entry.uid === 'string' && entry.uid !== '')
    if (cached.length === 0) return false
    ownEmails.value = cached
    cacheMode.value = true
    cachedEmailCount.value = totalEmailCount.value = cached.length
    loading.value = false
    background(async () => {
      if (!(await getIndexStats()).folders.includes(folder)) await indexEmails(folder, cached)
    })
    return true
  }

  async function loadFolder(folder: string | undefined, force: boolean): Promise<void> {
    const target = folder ?? currentFolder.value
    if (nativeMailboxOf(target)) return
    // A fresh open: the server's handle may hold the state of an earlier session.
    if (force || (folder !== undefined && folder !== currentFolder.value)) await closeFolder(target).catch(() => undefined)
    currentFolder.value = target
    loading.value = true
    error.value = null
    encryptedMailboxError.value = false
    selectedIds.value = new Set()
    notifier.setTemporary(true)
    try {
      const cacheReady = isCacheReady()
      let showingCache = cacheReady && !force && (await showCachedList(target))
      const record = await openFolder(target)
      if (showingCache) {
        const meta = await getFolderMeta(target)
        if (meta && (meta.uidValidity === record.uidValidity || meta.uidValidity === 0)) {
          await offlineSync.syncOpenedFolder(target, record, meta, ownEmails.value)
          totalEmailCount.value = record.messageCount
          markFolderSyncedThisSession(target)
          return
        }
        // Cached UIDs of another numbering would name other messages.
        if (meta) await clearFolderCache(target)
        showingCache = false
      }
      cacheMode.value = false
      const listed = (await browseFolder(target)) as MailListEntry[]
      ownEmails.value = listed
      totalEmailCount.value = listed.length
      if (cacheReady) {
        background(cacheEmails(target, listed))
        background(indexEmails(target, listed))
        const meta = { uidValidity: record.uidValidity, syncID: record.syncID, messageCount: listed.length, lastSync: Date.now() }
        background(setFolderMeta(target, meta))
      }
      markFolderSyncedThisSession(target)
    } catch (failure) {
      if (errorText(failure, '').includes('encrypted mailbox')) encryptedMailboxError.value = true
      else error.value = errorText(failure, 'Failed to load emails')
    } finally {
      loading.value = false
      notifier.setTemporary(false)
    }
  }

  const folderLoads = createSingleFlight(loadFolder)

  function loadEmails(folder?: string, force = false): Promise<void> {
    return folderLoads.execute(folder, force).then(() => undefined)
  }

  function loadMore(): Promise<void> {
    const folder = currentFolder.value
    if (nativeMailboxOf(folder) || cacheMode.value || loading.value || pagingTimer) return Promise.resolve()
    loading.value = true
    return new Promise((done) => {
      pagingTimer = setTimeout(async () => {
        try {
          const from = ownEmails.value.length
          const page = (await browseFolder(folder, { from, till: from + PAGE_SIZE - 1 })) as MailListEntry[]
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

  // ---- selection -------------------------------------------------------------------

  function toggleSelect(uid: string): void {
    const next = new Set(selectedIds.value)
    if (!next.delete(uid)) next.add(uid)
    selectedIds.value = next
  }

  function selectAll(): void {
    selectedIds.value = new Set(emails.value.map((entry) => entry.uid))
  }

  function deselectAll(): void {
    selectedIds.value = new Set()
  }

  function selectEmail(uid: string | null, folder?: string): void {
    selectedEmailUid.value = uid
    selectedEmailFolder.value = folder ?? null
  }

  function selectionGroups(): SelectionGroup[] {
    const selected = selectedIds.value
    if (selected.size === 0) return []
    if (!searchActive.value) return [{ folder: currentFolder.value, uids: [...selected] }]
    const groups = new Map<string, string[]>()
    for (const result of searchResults.value) {
      if (!selected.has(result.uid)) continue
      const uids = groups.get(result.mailbox) ?? []
      uids.push(result.uid)
      groups.set(result.mailbox, uids)
    }
    return [...groups].map(([folder, uids]) => ({ folder, uids }))
  }

  // ---- content -------------------------------------------------------------------------

  function listEntry(folder: string, uid: string): MailListEntry | undefined {
    return emails.value.find((entry) => entry.uid === uid && entry.folder === folder)
  }

  function attachContent(folder: string, uid: string, content: MessageContent): void {
    const entry = listEntry(folder, uid)
    if (searchActive.value) {
      const stored: MessageContent = { htmlBody: content.htmlBody, textBody: content.textBody, attachments: content.attachments }
      for (const key of ['headers', 'subject', 'messageId', 'references', 'syncRequest', 'iCalendarRequest', 'smime'] as const) {
        if (content[key] !== undefined) (stored as Record<string, unknown>)[key] = content[key]
      }
      searchContents.value = { ...searchContents.value, [contentKey(folder, uid)]: stored }
      if (entry) Object.assign(entry, mergedContent(entry, content))
      return
    }
    if (entry) Object.assign(entry, mergedContent(entry, content), { iCalendarRequest: content.iCalendarRequest })
  }

  function mergedContent(entry: MailListEntry, content: MessageContent): MessageContent {
    return {
      htmlBody: content.htmlBody,
      textBody: content.textBody,
      attachments: content.attachments,
      headers: content.headers,
      from: entry.from || content.from || '',
      to: entry.to || content.to || '',
      cc: entry.cc || content.cc,
      bcc: entry.bcc || content.bcc,
      subject: content.subject || entry.subject,
      syncRequest: content.syncRequest,
      smime: content.smime,
    }
  }

  async function loadNativeContent(folder: string, uid: string): Promise<void> {
    const native = nativeMailboxOf(folder)!
    const content = nativeMessageContent(await imap.getMessage(native.accountId, native.mailbox, uid))
    if (searchActive.value) return attachContent(folder, uid, content)
    if (folder !== currentFolder.value) return
    setNativeList(
      nativeList().map((entry) => {
        if (entry.uid !== uid || entry.folder !== folder) return entry
        const merged = { ...entry, ...mergedContent(entry, content) }
        return merged.read ? merged : { ...merged, read: true, flags: withFlag(merged.flags, 'Seen', true) }
      }),
    )
  }

  function offerCertificate(folder: string, uid: string, message: FullMessage): void {
    const smime = message.smime
    if (!smime?.signed || !smime.x509Base64) return
    const key = contentKey(folder, uid)
    if (certificateOffers.has(key)) return
    certificateOffers.add(key)
    const email = senderAddress(message.from ?? '')
    if (email) pendingCertificate.value = { email, name: smime.signerName ?? '', x509Base64: smime.x509Base64 }
  }

  async function loadEmailContent(folder: string, uid: string): Promise<void> {
    try {
      if (nativeMailboxOf(folder)) return await loadNativeContent(folder, uid)
      const desktopCache = isDesktopHost() && isCacheReady()
      let cachedShown = false
      if (desktopCache) {
        const cached = await getCachedEmailContent(folder, uid)
        if (cached) {
          const { htmlBody, textBody, attachments, headers } = cached
          attachContent(folder, uid, { htmlBody, textBody, attachments, headers } as MessageContent)
          cachedShown = true
          if (offlineSync.isOffline.value) return
        }
      }
      if (offlineSync.isOffline.value && !cachedShown) {
        error.value = 'Email content not available offline'
        return
      }
      const message = await readMessage(folder, uid)
      offerCertificate(folder, uid, message)
      attachContent(folder, uid, message)
      if (desktopCache) {
        const { htmlBody, textBody, attachments, headers, messageId, references } = message
        background(cacheEmailContent(folder, uid, { htmlBody: htmlBody ?? '', textBody: textBody ?? '', attachments, headers, messageId, references }))
      }
    } catch (failure) {
      error.value = errorText(failure, 'Failed to load email')
    }
  }

  // ---- changing messages -----------------------------------------------------------------

  function forgetLocally(folder: string, uid: string): void {
    background(removeCachedEmail(folder, uid))
    background(deleteFromIndex(folder, uid))
    removeFromMailIndex(folder, uid)
  }

  function shownSearchResult(folder: string, uid: string): SearchResult | undefined {
    if (!searchActive.value) return undefined
    return searchResults.value.find((result) => result.uid === uid && result.mailbox === folder)
  }

  async function markSelected(read: boolean): Promise<void> {
    const groups = selectionGroups()
    if (groups.length === 0) return
    const remembered: { row: { read: boolean; flags: string[] }; read: boolean; flags: string[] }[] = []
    const change = (row: { read: boolean; flags: string[] }) => {
      remembered.push({ row, read: row.read, flags: row.flags })
      row.read = read
      row.flags = withFlag(row.flags, 'Seen', read)
    }
    for (const entry of selectedEmails.value) change(entry)
    if (searchActive.value) for (const result of searchResults.value) if (selectedIds.value.has(result.uid)) change(result)
    notifier.setAllOperation(true)
    try {
      for (const { folder, uids } of groups) {
        const native = nativeMailboxOf(folder)
        if (native) {
          await imap.setFlagsBatch(native.accountId, native.mailbox, uids, read ? ['Seen'] : [])
          continue
        }
        await (read ? markMessagesRead(folder, uids) : markMessagesUnread(folder, uids))
        for (const uid of uids) {
          background(async () => {
            const cached = await getCachedEmail(folder, uid)
            if (cached) await updateCachedEmail(folder, uid, { read, flags: withFlag(cached.flags ?? [], 'Seen', read) })
          })
        }
      }
    } catch (failure) {
      for (const { row, read: wasRead, flags } of remembered) {
        row.read = wasRead
        row.flags = flags
      }
      error.value = errorText(failure, read ? 'Failed to mark as read' : 'Failed to mark as unread')
    } finally {
      notifier.setAllOperation(false)
    }
  }

  const markSelectedAsRead = () => markSelected(true)
  const markSelectedAsUnread = () => markSelected(false)

  function dropFromNativeList(uids: readonly string[]): void {
    const gone = new Set(uids)
    setNativeList(nativeList().filter((entry) => !gone.has(entry.uid)))
  }

  function dropFromOwnList(uids: readonly string[]): void {
    const gone = new Set(uids)
    ownEmails.value = ownEmails.value.filter((entry) => !gone.has(entry.uid))
  }

  async function removeSelected(target: string | null): Promise<void> {
    const groups = selectionGroups()
    if (groups.length === 0) return
    notifier.setAllOperation(true)
    try {
      for (const { folder, uids } of groups) {
        const native = nativeMailboxOf(folder)
        if (native) {
          if (target === null) await imap.deleteMessagesBatch(native.accountId, native.mailbox, uids)
          else await imap.moveMessagesBatch(native.accountId, native.mailbox, uids, target)
          dropFromNativeList(uids)
          continue
        }
        const gone = new Set(uids)
        const removedEntries = ownEmails.value.filter((entry) => gone.has(entry.uid))
        const removedResults = searchResults.value.filter((result) => result.mailbox === folder && gone.has(result.uid))
        dropFromOwnList(uids)
        removeSearchResults(folder, uids)
        try {
          await (target === null ? deleteMessages(folder, uids) : moveMessages(folder, target, uids))
        } catch (failure) {
          // The server kept the messages: so does the list.
          if (folder === currentFolder.value) ownEmails.value = [...removedEntries, ...ownEmails.value]
          restoreSearchResults(removedResults)
          throw failure
        }
        for (const uid of uids) forgetLocally(folder, uid)
      }
      selectedIds.value = new Set()
    } catch (failure) {
      error.value = errorText(failure, target === null ? 'Failed to delete' : 'Failed to move')
    } finally {
      notifier.setAllOperation(false)
    }
  }

  const deleteSelected = () => removeSelected(null)
  const moveSelected = (target: string) => removeSelected(target)

  async function deleteEmails(uids: string[], folder: string = currentFolder.value): Promise<void> {
    if (uids.length === 0) return
    const gone = new Set(uids)
    const native = nativeMailboxOf(folder)
    const clearSelected = () => {
      if (selectedEmailUid.value !== null && gone.has(selectedEmailUid.value)) selectedEmailUid.value = null
    }
    if (native) {
      try {
        await imap.deleteMessagesBatch(native.accountId, native.mailbox, uids)
        dropFromNativeList(uids)
        clearSelected()
      } catch (failure) {
        error.value = errorText(failure, 'Failed to delete')
      }
      return
    }
    const removed = ownEmails.value.filter((entry) => gone.has(entry.uid))
    dropFromOwnList(uids)
    removeSearchResults(folder, uids)
    clearSelected()
    if (conversationMode.value) {
      for (const uid of uids) conversationThreads.value = removeFromThreads(conversationThreads.value, uid, folder)
      if (!conversationThreads.value.some((thread) => thread.id === selectedThreadId.value)) selectedThreadId.value = null
    }
    try {
      await deleteMessages(folder, uids)
      for (const uid of uids) forgetLocally(folder, uid)
    } catch (failure) {
      ownEmails.value = [...removed, ...ownEmails.value]
      error.value = errorText(failure, 'Failed to delete')
    }
  }

  interface FlagRows {
    entry?: MailListEntry
    result?: SearchResult
  }

  function flagRows(folder: string, uid: string): FlagRows {
    return { entry: listEntry(folder, uid), result: shownSearchResult(folder, uid) }
  }

  function applyFlags(rows: FlagRows, flags: string[]): void {
    for (const row of [rows.entry, rows.result]) {
      if (!row) continue
      row.flags = [...flags]
      row.flagged = flags.includes('Flagged')
    }
  }

  function restoreFlags(rows: FlagRows, before: { entry?: string[]; result?: string[] }): void {
    if (rows.entry && before.entry) Object.assign(rows.entry, { flags: before.entry, flagged: before.entry.includes('Flagged') })
    if (rows.result && before.result) Object.assign(rows.result, { flags: before.result, flagged: before.result.includes('Flagged') })
  }

  function followInCache(folder: string, uid: string, flags: string[], changes: { flags: string[]; flagged?: boolean }): void {
    if (!isCacheReady()) return
    background(async () => {
      if (await dbUpdateFlags(folder, uid, flags)) await dbRefreshEmailInUI(folder, uid, emails.value, searchResults.value)
    })
    background(updateCachedEmail(folder, uid, changes))
  }

  async function toggleFlagged(folder: string, uid: string): Promise<boolean> {
    const rows = flagRows(folder, uid)
    const before = { entry: rows.entry?.flags, result: rows.result?.flags }
    const flagged = !(rows.entry?.flagged ?? rows.result?.flagged ?? false)
    const flags = withFlag(rows.entry?.flags ?? rows.result?.flags ?? [], 'Flagged', flagged)
    applyFlags(rows, flags)
    try {
      const native = nativeMailboxOf(folder)
      if (native) {
        await imap.setFlags(native.accountId, native.mailbox, uid, flags)
        return true
      }
      if (!(await setMessageFlagged(folder, uid, flagged))) {
        restoreFlags(rows, before)
        return false
      }
      followInCache(folder, uid, flags, { flags, flagged })
      return true
    } catch (failure) {
      restoreFlags(rows, before)
      error.value = errorText(failure, 'Failed to toggle flag')
      return false
    }
  }

  async function toggleLabel(folder: string, uid: string, label: string): Promise<boolean> {
    const rows = flagRows(folder, uid)
    const before = { entry: rows.entry?.flags, result: rows.result?.flags }
    const current = rows.entry?.flags ?? rows.result?.flags ?? []
    const present = current.includes(label)
    const flags = withFlag(current, label, !present)
    for (const row of [rows.entry, rows.result]) if (row) row.flags = [...flags]
    try {
      if (!(await toggleMessageLabel(folder, uid, label, present))) {
        restoreFlags(rows, before)
        return false
      }
      followInCache(folder, uid, flags, { flags })
      return true
    } catch (failure) {
      restoreFlags(rows, before)
      error.value = errorText(failure, 'Failed to toggle label')
      return false
    }
  }

  // ---- threads ---------------------------------------------------------------------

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
      sentEmails.value = (await browseFolder(prefText('SentBox') || 'Sent Items', SENT_THREAD_WINDOW).catch(() => [])) as MailListEntry[]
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

  // ---- server events and the offline cache ------------------------------------------

  const eventTarget: FolderEventTarget = {
    mailboxes: () => mailboxes.value,
    currentFolder: () => currentFolder.value,
    list: () => ownEmails.value,
    notifier,
  }

  function registerAsyncHandlers(): void {
    for (const unsubscribe of asyncUnsubscribers) unsubscribe()
    const client = getTARNELClient()
    asyncUnsubscribers = [
      client.onAsync('mailboxModified', (element) => handleMailboxModified(eventTarget, element)),
      client.onAsync('folderReport', (element) => handleFolderReport(eventTarget, element)),
    ]
  }

  function syncAllCachedFolders(): Promise<void> {
    return offlineSync.syncAllCachedFolders(mailboxes.value, currentFolder.value)
  }

  function syncFolderForSearch(folder: string): Promise<boolean> {
    return offlineSync.syncFolderForSearch(folder)
  }

  function $reset(): void {
    if (pagingTimer) clearTimeout(pagingTimer)
    pagingTimer = null
    mailboxes.value = []
    currentFolder.value = 'INBOX'
    ownEmails.value = []
    selectedIds.value = new Set()
    selectedEmailUid.value = null
    selectedEmailFolder.value = null
    loading.value = false
    error.value = null
    cacheMode.value = false
    cachedEmailCount.value = 0
    totalEmailCount.value = 0
    searchContents.value = {}
    conversationMode.value = false
    conversationThreads.value = []
    selectedThreadId.value = null
    sentEmails.value = []
    sentLoaded.value = false
    threadEmailContents.value = {}
    clearSessionSyncTracking()
  }

  registerReset('mailStore', $reset)

  return {
    mailboxes,
    currentFolder,
    emails,
    selectedIds,
    selectedEmailUid,
    selectedEmailFolder,
    hoveredEmailUid,
    loading,
    error,
    encryptedMailboxError,
    pendingCertificate,
    cacheMode,
    cachedEmailCount,
    totalEmailCount,
    searchContents,
    conversationMode,
    conversationThreads,
    selectedThreadId,
    threadEmailContents,
    selectedEmails,
    selectedEmail,
    unreadCount,
    currentMailbox,
    selectedThread,
    registerImapSource,
    loadMailboxes,
    loadEmails,
    loadMore,
    toggleSelect,
    selectAll,
    deselectAll,
    selectEmail,
    loadEmailContent,
    markSelectedAsRead,
    markSelectedAsUnread,
    deleteSelected,
    deleteEmails,
    moveSelected,
    toggleFlagged,
    toggleLabel,
    toggleConversationMode,
    selectThread,
    loadThreadEmailContent,
    rebuildThreads,
    registerAsyncHandlers,
    syncAllCachedFolders,
    syncFolderForSearch,
    $reset,
  }
})

/** A server search result shown as the selected message. */
export interface SearchResultView {
  uid: string
  folder: string
  from: string
  to: string
  subject: string
  date: Date
  size: number
  flags: string[]
  read: boolean
  flagged: boolean
  hasAttachment: boolean
  attachments: unknown[]
  preview: string
  [content: string]: unknown
}

function searchResultView(result: SearchResult): SearchResultView {
  return {
    uid: result.uid,
    folder: result.mailbox,
    from: result.from,
    to: result.to,
    subject: result.subject,
    date: result.date ?? new Date(),
    size: result.size,
    flags: result.flags,
    read: result.read,
    flagged: result.flagged,
    hasAttachment: result.hasAttachment,
    attachments: [],
    preview: '',
  }
}
