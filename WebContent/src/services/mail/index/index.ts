// The server mail index: open, keep current and search the server-built mail.db.
export {
  closeMailIndex,
  countMailIndex,
  deleteMailIndexDb,
  getMailIndexStatus,
  mailIndexReady,
  openMailIndex,
  refreshMailIndex,
  removeFromMailIndex,
  scheduleMailIndexRefresh,
  type MailIndexStatus,
} from './mailIndex'
export {
  filterMailIndex,
  getAttachmentContentMatches,
  searchMailIndex,
  searchMailIndexByFlag,
  type IndexFilters,
  type SearchOptions,
} from './mailIndexSearch'
export { parseIndexDate, parseIndexFlags, type IndexResult } from './indexValues'
export { tokenizeQuery } from '../../core/sqliteIndex/ftsQuery'
