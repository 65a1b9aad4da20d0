// The page's one mail search: run on the server across mailboxes, or handed
// over from a local index, and shown by the mail view.
export {
  ALL_MAIL,
  cancelServerSearch,
  endSearchOfEndedSession,
  resetServerSearch,
  searchByFlagFilter,
  searchByFlags,
  searchMailboxes,
  showLocalSearchResults,
  startServerSearch,
  type FlagChoice,
  type ServerSearchOptions,
  type StartedSearch,
} from './serverSearch'
export {
  attachmentContentMatches,
  attachmentExtensionFilter,
  isAttachmentSearch,
  removeSearchResults,
  restoreSearchResults,
  searchActive,
  searchError,
  searchFinished,
  searchLoading,
  searchPanelOpen,
  searchResults,
  type AttachmentContentMatches,
  type SearchAttachment,
  type SearchResult,
} from './searchState'
