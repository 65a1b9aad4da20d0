// A page for the browser tests of the server-built indexes: the real sql.js
// that the page loads beside it, the browser database and the simulated
// server, reached from the test through `window.indexHarness`.
import { closeContactsIndex, openContactsIndex, searchContactsIndex } from '../services/contacts/contactsIndex'
import {
  closeFilesIndex,
  filesIndexStatus,
  listFolderFromIndex,
  openFilesIndex,
  searchFilesIndex,
  updateFilesIndex,
} from '../services/files/filesIndex'
import { initTARNELClient } from '../services/core/tarnel'

const api = {
  async login(userName: string, password: string): Promise<void> {
    await initTARNELClient({ baseUrl: window.location.origin }).login(userName, password)
  },
  openFilesIndex,
  updateFilesIndex,
  closeFilesIndex,
  searchFilesIndex,
  listFolderFromIndex,
  filesIndexRowCount: () => filesIndexStatus.rowCount,
  openContactsIndex,
  closeContactsIndex,
  searchContactsIndex,
}

declare global {
  interface Window {
    indexHarness: typeof api
  }
}

window.indexHarness = api
