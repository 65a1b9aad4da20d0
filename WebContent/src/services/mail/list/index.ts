// The mail module's operations over the protocol client: mailboxes open under
// folder handles, listings, reading, marking, moving, deleting and redirecting.
export { closeFolder, FOLDER_LIST_FIELDS, getFolderHandle, getOpenFolder, getOpenFolders, openFolder } from './folders'
export { browseFolder, resolveMessageFlags, type BrowseWindow } from './browse'
export { extractCalendarRequest, parseFullMessage, readMessage } from './readMessage'
export { deleteMessages, moveMessages, redirectMessage, uidListBody } from './messageActions'
export { markMessagesRead, markMessagesUnread, nativeMailboxOf, type NativeMailbox } from './readState'
export type * from './types'
export {
  DEFAULT_LABEL_COLOR,
  DEFAULT_LABELS,
  defaultEditableLabels,
  LABEL_COLORS,
  labelsForFlags,
  setMessageFlagged,
  toggleMessageLabel,
  toMessageLabel,
  type DefaultLabel,
  type EditableLabel,
  type LabelLike,
  type MessageLabel,
} from './labels'
export { buildConversationThreads, removeFromThreads, type ConversationThread, type ThreadEmail } from './threads'
