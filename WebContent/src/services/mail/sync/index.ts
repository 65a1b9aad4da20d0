// Offline synchronisation: the user's full synchronisation of a folder, the
// cached-folder delta passes the mail store runs, the cache size estimate and
// the page's online/offline flag.
export { isOffline } from '../../core/connectivity'
export { estimateCacheSize, type CacheSizeEstimate } from './cacheSize'
export { syncAllCachedFolders, syncFolderForSearch, syncFolderOnEvent, syncOpenedFolder, type MailboxTreeNode } from './deltaSync'
export {
  cancelOfflineSync,
  getSyncProgress,
  pauseOfflineSync,
  resetSyncProgress,
  resumeOfflineSync,
  startOfflineSync,
  syncMailboxOffline,
  SYNC_CANCELLED,
  SYNC_NEEDS_LOGIN,
  timeframeCutoff,
  type SyncProgress,
  type SyncStatus,
} from './fullSync'
export { SYNC_POINT_REPEATED } from './mailboxSync'
export { newSyncClientId } from './syncClientId'
