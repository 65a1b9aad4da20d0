// The server-built contacts index: open, keep current and list contacts.db.
export {
  closeContactsIndex,
  contactsIndexReady,
  contactsIndexStatus,
  countContactsIndex,
  openContactsIndex,
  refreshContactsIndex,
  scheduleContactsIndexRefresh,
  searchContactsIndex,
} from './contactsIndex'
export type { ContactsIndexRow } from './contactsIndexRows'
