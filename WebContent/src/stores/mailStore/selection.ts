// The mail store's selection: the checked messages (and the groups of them the
// batch actions work on), and the message shown in the reading pane, which
// while a server search is shown is one of its results.
import { computed } from 'vue'
import { searchActive, searchResults, type SearchResult } from '../../services/mail/search'
import { contentKey, type MailState } from './state'
import type { MailListEntry } from './types'

/** The selected messages of one mailbox. */
export interface SelectionGroup {
  folder: string
  uids: string[]
}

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

export function messageSelection(state: MailState) {
  const { emails, selectedIds, selectedEmailUid, selectedEmailFolder, searchContents, currentFolder } = state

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

  /** While a search is shown the selected results by mailbox, else the selection in the shown folder. */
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

  function listEntry(folder: string, uid: string): MailListEntry | undefined {
    return emails.value.find((entry) => entry.uid === uid && entry.folder === folder)
  }

  function shownSearchResult(folder: string, uid: string): SearchResult | undefined {
    if (!searchActive.value) return undefined
    return searchResults.value.find((result) => result.uid === uid && result.mailbox === folder)
  }

  return { selectedEmails, selectedEmail, toggleSelect, selectAll, deselectAll, selectEmail, selectionGroups, listEntry, shownSearchResult }
}

export type MessageSelection = ReturnType<typeof messageSelection>
