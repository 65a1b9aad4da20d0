// The server-built files index: open, keep current, search and list files.db.
export {
  closeFilesIndex,
  countFilesIndex,
  fetchFilesIndexUpdate,
  filesIndexLastUpdate,
  filesIndexReady,
  filesIndexStatus,
  listFolderFromIndex,
  listMySharesFromIndex,
  openFilesIndex,
  removeFromFilesIndex,
  saveFilesIndex,
  scheduleFilesIndexRefresh,
  searchFilesIndex,
  updateFilesIndex,
} from './filesIndex'
export type { FileAclEntry, FilesIndexEntry } from './filesIndexRows'
export type { SharedEntry } from './filesIndexSearch'
