// Runs the search form against its source (the mail index, the offline cache,
// the server's search program, or the external IMAP account) and hands every
// hit to the page's one search state, which the list shows.
import { ref } from 'vue'
import { getIndexStats, indexEmails, isFolderSyncedThisSession, searchIndex, type SearchFilters } from '../../../services/mail/cache/cacheIndex'
import { getAllCachedEmails } from '../../../services/mail/cache/offlineCache'
import * as imap from '../../../services/mail/imap/client'
import {
  filterMailIndex,
  getAttachmentContentMatches,
  refreshMailIndex,
  searchMailIndex,
  searchMailIndexByFlag,
  type IndexResult,
} from '../../../services/mail/index'
import {
  searchByFlagFilter,
  searchByFlags,
  searchMailboxes,
  showLocalSearchResults,
  startServerSearch,
  type SearchResult,
} from '../../../services/mail/search'
import { useMailStore } from '../../../stores/mail'
import {
  cacheResult,
  chosenExtensions,
  dayEnd,
  dayStart,
  folderNames,
  imapDateCriteria,
  imapField,
  imapFlagCriteria,
  imapResult,
  newestFirst,
  serverDateText,
  type SearchForm,
  type SearchSource,
} from './searchForm'

/** How long an index search waits for the index to catch up with the server. */
export const INDEX_REFRESH_WAIT_MS = 5000
/** Folders brought up to date side by side before a cache search. */
const SYNC_GROUP = 3

export interface ImapTarget {
  accountId: string
  mailboxes: string[]
}

function waitAtMost(work: Promise<unknown>, ms: number): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const limit = new Promise<void>((done) => (timer = setTimeout(done, ms)))
  return Promise.race([
    work.then(
      () => undefined,
      () => undefined,
    ),
    limit,
  ]).finally(() => clearTimeout(timer))
}

function contentMatchesRecord(): Record<string, string[]> {
  return Object.fromEntries(getAttachmentContentMatches())
}

export function useSearchRun() {
  const mail = useMailStore()
  const searched = ref(false)
  const localResults = ref(false)
  const searching = ref(false)
  const progress = ref('')
  const foldersDone = ref(0)
  const foldersTotal = ref(0)
  /** The found hits of the last local search (the server's arrive in the search state). */
  const foundCount = ref(0)

  function resetProgress(): void {
    searched.value = false
    localResults.value = false
    searching.value = false
    progress.value = ''
    foldersDone.value = 0
    foldersTotal.value = 0
    foundCount.value = 0
  }

  function hand(results: SearchResult[], attachment?: { extensions: string[]; matches: Record<string, string[]> }): void {
    foundCount.value = results.length
    if (attachment) showLocalSearchResults(results, true, attachment.extensions, attachment.matches)
    else showLocalSearchResults(results)
  }

  // ---- the external IMAP account ------------------------------------------------------------

  async function searchImap(form: SearchForm, target: ImapTarget): Promise<SearchResult[]> {
    const found: SearchResult[] = []
    for (const mailbox of target.mailboxes) {
      try {
        let summaries: imap.MessageSummary[]
        if (form.tab === 'flags') {
          const criteria = imapFlagCriteria(form)
          summaries = criteria
            ? await imap.searchMessages(target.accountId, criteria, mailbox, 'raw')
            : await imap.getMessages(target.accountId, mailbox, imap.ALL_MESSAGES_LIMIT)
          if (form.hasAttachment) summaries = summaries.filter((summary) => summary.has_attachments)
        } else if (form.tab === 'date') {
          const criteria = imapDateCriteria(form.dateFrom, form.dateTo)
          if (!criteria) continue
          summaries = await imap.searchMessages(target.accountId, criteria, mailbox, 'raw')
        } else {
          summaries = await imap.searchMessages(target.accountId, form.text.trim(), mailbox, imapField(form.field))
        }
        found.push(...summaries.map((summary) => imapResult(summary, target.accountId, mailbox)))
      } catch {
        // a mailbox that cannot be searched is left out
      }
    }
    return newestFirst(found)
  }

  async function runImap(form: SearchForm, target: ImapTarget): Promise<void> {
    searched.value = true
    localResults.value = true
    searching.value = true
    try {
      hand(await searchImap(form, target))
    } finally {
      searching.value = false
    }
  }

  // ---- the server's mail index --------------------------------------------------------------------

  function attachmentFromIndex(form: SearchForm, mailboxes: string[] | undefined): void {
    const extensions = chosenExtensions(form)
    let results: IndexResult[]
    let matches: Record<string, string[]> = {}
    if (form.content.trim()) {
      results = searchMailIndex(form.content.trim(), { field: 'Attachment', mailboxes })
      matches = contentMatchesRecord()
    } else if (form.fileName.trim()) {
      results = searchMailIndex(form.fileName.trim(), { field: 'AttachmentName', mailboxes })
    } else if (extensions.length > 0) {
      results = searchMailIndex(extensions.join(' '), { field: 'AttachmentName', mailboxes })
    } else {
      results = filterMailIndex({ hasAttachment: true }, mailboxes)
    }
    const sender = form.sender.trim().toLowerCase()
    const from = dayStart(form.rangeFrom)
    const to = dayEnd(form.rangeTo)
    const kept = results.filter((result) => {
      if (sender && !result.from.toLowerCase().includes(sender)) return false
      if (from && (!result.date || result.date < from)) return false
      if (to && (!result.date || result.date > to)) return false
      return true
    })
    hand(kept, { extensions, matches })
  }

  async function runIndex(form: SearchForm, mailboxList: string[]): Promise<void> {
    await waitAtMost(refreshMailIndex(), INDEX_REFRESH_WAIT_MS)
    const mailboxes = form.allMailboxes ? undefined : mailboxList
    switch (form.tab) {
      case 'text':
        return hand(searchMailIndex(form.text.trim(), { field: form.field, mailboxes }))
      case 'labels':
        return hand(searchMailIndexByFlag(form.label, mailboxes))
      case 'flags':
        return hand(filterMailIndex({ unread: form.unread, flagged: form.flagged, hasAttachment: form.hasAttachment }, mailboxes))
      case 'attachment':
        return attachmentFromIndex(form, mailboxes)
      case 'date':
        // The index holds no date search: the server answers it.
        return runServer(form, mailboxList)
    }
  }

  // ---- the offline cache ----------------------------------------------------------------------------

  async function syncFolders(folders: string[]): Promise<void> {
    const pending = folders.filter((folder) => !isFolderSyncedThisSession(folder))
    if (pending.length === 0) return
    foldersTotal.value = pending.length
    foldersDone.value = 0
    progress.value = `Syncing folders... 0 / ${pending.length}`
    for (let start = 0; start < pending.length; start += SYNC_GROUP) {
      const group = pending.slice(start, start + SYNC_GROUP)
      await Promise.allSettled(group.map((folder) => mail.syncFolderForSearch(folder)))
      foldersDone.value = Math.min(pending.length, start + group.length)
      progress.value = `Syncing: ${folderNames(group)} (${foldersDone.value} / ${pending.length})`
    }
  }

  /** Folders cached in an earlier session are searched through the summaries the cache keeps of them. */
  async function indexCachedFolders(folders: string[]): Promise<void> {
    const indexed = new Set((await getIndexStats()).folders)
    for (const folder of folders) {
      if (indexed.has(folder)) continue
      const cached = await getAllCachedEmails(folder)
      if (cached.length > 0) await indexEmails(folder, cached).catch(() => 0)
    }
  }

  function cacheQuery(form: SearchForm): { query?: string; filters?: SearchFilters } {
    switch (form.tab) {
      case 'labels':
        return { filters: { labels: [form.label] } }
      case 'flags': {
        const filters: SearchFilters = {}
        if (form.unread) filters.read = false
        if (form.flagged) filters.flagged = true
        if (form.hasAttachment) filters.hasAttachment = true
        return { filters }
      }
      case 'date':
        return { filters: { dateFrom: dayStart(form.dateFrom) ?? undefined, dateTo: dayEnd(form.dateTo) ?? undefined } }
      default:
        return { query: form.text.trim() }
    }
  }

  async function runCache(form: SearchForm, mailboxList: string[]): Promise<void> {
    searching.value = true
    try {
      await syncFolders(mailboxList)
      progress.value = 'Searching index...'
      await indexCachedFolders(mailboxList)
      const entries = await searchIndex({ ...cacheQuery(form), sortField: 'date', sortOrder: 'desc' })
      const chosen = form.allMailboxes ? null : new Set(mailboxList)
      const results = entries.filter((entry) => !chosen || chosen.has(entry.folder)).map(cacheResult)
      hand(results)
      localResults.value = true
    } finally {
      progress.value = ''
      foldersDone.value = foldersTotal.value = 0
      searching.value = false
    }
  }

  // ---- the server's search program ------------------------------------------------------------------

  async function runServer(form: SearchForm, mailboxList: string[]): Promise<void> {
    localResults.value = false
    const extensions = chosenExtensions(form)
    switch (form.tab) {
      case 'text':
        await searchMailboxes(form.text.trim(), form.field, mailboxList)
        return
      case 'labels':
        await searchByFlagFilter(form.label, mailboxList)
        return
      case 'flags':
        await searchByFlags({ unread: form.unread, flagged: form.flagged, hasAttachment: form.hasAttachment }, mailboxList)
        return
      case 'date':
        await startServerSearch({
          filter: `${serverDateText(form.dateFrom)}~${serverDateText(form.dateTo)}`,
          filterField: 'Date',
          mailboxes: mailboxList,
        })
        return
      case 'attachment': {
        const [filter, filterField] = form.content.trim()
          ? [form.content.trim(), 'AttachmentContent']
          : extensions.length > 0
            ? [extensions.join(','), 'Attachment']
            : form.fileName.trim()
              ? [form.fileName.trim(), 'Attachment']
              : ['$HasAttachment', 'FLAGS']
        await startServerSearch({
          filter,
          filterField,
          mailboxes: mailboxList,
          fromFilter: form.sender.trim() || undefined,
          isAttachmentSearch: true,
          attachmentExtensionFilter: extensions,
        })
      }
    }
  }

  /** Runs one search; its failures are carried by the search state, never raised. */
  async function run(form: SearchForm, source: SearchSource, mailboxList: string[], imapTarget: ImapTarget | null): Promise<void> {
    foundCount.value = 0
    try {
      if (imapTarget) return await runImap(form, imapTarget)
      searched.value = true
      localResults.value = source !== 'server'
      if (source === 'localIndex') await runIndex(form, mailboxList)
      else if (source === 'cache') await runCache(form, mailboxList)
      else await runServer(form, mailboxList)
    } catch {
      // the search state shows the server's failure; a local one finds nothing
    }
  }

  return { searched, localResults, searching, progress, foldersDone, foldersTotal, foundCount, run, resetProgress }
}
