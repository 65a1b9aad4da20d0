// Groupware mailboxes (calendars, task lists, notes, address books) and the
// calendar sessions through which events and tasks are reached.
export {
  closeCalendar,
  forgetCalendarSessions,
  forgetTaskSessions,
  openCalendar,
  openTaskCalendar,
  REOPEN_PAUSE_MS,
  withCalendarSession,
  withTaskSession,
} from './calendarSessions'
export {
  createMailbox,
  createNoteFolder,
  createTaskFolder,
  emptyMailbox,
  ensureDefaultMailboxes,
  listNoteFolders,
  listTaskFolders,
  MAILBOX_CLASSES,
  removeMailbox,
  renameMailbox,
  type TaskFolder,
} from './mailboxes'
