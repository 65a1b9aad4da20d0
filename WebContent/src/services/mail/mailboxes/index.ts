// The mailbox tree with the user's subscriptions, and the server's folder events
// for every view that holds an open folder handle.
export {
  findMailboxNode,
  loadMailboxTree,
  NON_MAIL_CLASSES,
  SHARED_ROOT_PATH,
  SPECIAL_FOLDER_ORDER,
  type MailboxEntry,
  type MailboxNode,
} from './mailboxTree'
export {
  cleanupFolderSync,
  FOLDER_SYNC_LIMIT,
  MAILBOX_MODIFIED_EVENT,
  NOTIFY_SETTLE_MS,
  onMailboxModified,
  registerFolderSync,
  type FolderChange,
  type FolderSyncCallbacks,
  type MailboxModifiedDetail,
} from './folderSync'
