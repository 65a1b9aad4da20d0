// The page's one search: what the mail view's search panel, the message list
// and the mail store show, whether its hits came from the server's search
// program or from a local index.
import { computed, reactive, ref } from 'vue'

export interface SearchAttachment {
  partId: string
  filename: string
  size: number
  contentType?: string
  contentSnippet?: string
}

export interface SearchResult {
  uid: string
  mailbox: string
  from: string
  to: string
  cc?: string
  bcc?: string
  subject: string
  date: Date | null
  size: number
  flags: string[]
  read: boolean
  flagged: boolean
  hasAttachment: boolean
  labels: string[]
  attachments?: SearchAttachment[]
}

/** Mailbox + ":" + UID → the names of the attachments whose content matched. */
export type AttachmentContentMatches = Record<string, string[]>

export interface SearchState {
  active: boolean
  loading: boolean
  finished: boolean
  error: string | null
  taskRef: string | null
  setName: string | null
  resultsCount: number
  results: SearchResult[]
  isAttachmentSearch: boolean
  attachmentExtensionFilter: string[]
  attachmentContentMatches: AttachmentContentMatches
  receivedFirstResults: boolean
}

export function idleSearchState(): SearchState {
  return {
    active: false,
    loading: false,
    finished: false,
    error: null,
    taskRef: null,
    setName: null,
    resultsCount: 0,
    results: [],
    isAttachmentSearch: false,
    attachmentExtensionFilter: [],
    attachmentContentMatches: {},
    receivedFirstResults: false,
  }
}

export const searchState = reactive<SearchState>(idleSearchState())

/** Whether the mail view shows its search form. */
export const searchPanelOpen = ref(false)

export const searchResults = computed(() => searchState.results)
export const searchActive = computed(() => searchState.active)
export const searchLoading = computed(() => searchState.loading)
export const searchFinished = computed(() => searchState.finished)
export const searchError = computed(() => searchState.error)
export const isAttachmentSearch = computed(() => searchState.isAttachmentSearch)
export const attachmentExtensionFilter = computed(() => searchState.attachmentExtensionFilter)
export const attachmentContentMatches = computed(() => searchState.attachmentContentMatches)

/** Drops the hits of these messages, e.g. once they were deleted or moved. */
export function removeSearchResults(mailbox: string, uids: readonly (string | number)[]): void {
  const gone = new Set(uids.map(String))
  searchState.results = searchState.results.filter((result) => result.mailbox !== mailbox || !gone.has(result.uid))
}

/** Puts hits back that were dropped for a change the server then refused. */
export function restoreSearchResults(results: readonly SearchResult[]): void {
  const shown = new Set(searchState.results.map((result) => result.mailbox + '\u0000' + result.uid))
  const missing = results.filter((result) => !shown.has(result.mailbox + '\u0000' + result.uid))
  if (missing.length > 0) searchState.results = [...missing, ...searchState.results]
}
