// Where the cards of a book come from: a contacts mailbox opened and listed
// under its folder handle, the domain directory searched by the query, or the
// recent addresses of the address-book cache.
import { loadAutocompleteData } from '../../services/contacts/addressBook'
import { directoryContact, directorySearchFilter } from '../../services/contacts/contactList'
import type { ContactFolder, ContactItem } from '../../services/contacts/contactRecords'
import { listDirectory } from '../../services/contacts/directory'
import { parseContactElement } from '../../services/contacts/parseContact'
import { getTARNELClient } from '../../services/core/tarnel'

const LISTING_FIELDS = ['Subject', 'E-To', 'FLAGS', 'X-Telnum', 'Organization']
const BROWSE_LAST_INDEX = '499'
const DIRECTORY_LIMIT = 100

export async function closeFolderQuietly(handle: string): Promise<void> {
  await getTARNELClient()
    .request('folderClose', { folder: handle })
    .catch(() => undefined)
}

/** Opens the mailbox under `handle`, once more after a refused open (a stale handle of that name). */
export async function openContactsMailbox(handle: string, mailbox: string): Promise<void> {
  const client = getTARNELClient()
  const args = {
    folder: handle,
    mailbox,
    mailboxClass: 'IPF.Contact',
    sortField: 'Subject',
    requestBody: client.formRequestBody({ xmlList: LISTING_FIELDS.map((name) => ({ node: 'field', body: { text: name } })) }),
  }
  try {
    await client.request('folderOpen', args)
  } catch {
    await closeFolderQuietly(handle)
    await client.request('folderOpen', args)
  }
}

/** The cards of the mailbox open under `handle`; a failed listing closes the handle and propagates. */
export async function listContactsMailbox(handle: string): Promise<ContactItem[]> {
  const client = getTARNELClient()
  try {
    const { data } = await client.request('folderBrowse', {
      folder: handle,
      requestBody: client.formRequestBody({ xml: { node: 'index', atts: { from: '0', till: BROWSE_LAST_INDEX } } }),
    })
    return data
      .filter((item) => item._tagName === 'folderReport')
      .map(parseContactElement)
      .filter((contact): contact is ContactItem => contact !== null)
  } catch (failure) {
    await closeFolderQuietly(handle)
    throw failure
  }
}

export async function directoryContacts(folder: ContactFolder, query: string): Promise<ContactItem[]> {
  try {
    const entries = await listDirectory({ baseDN: folder.baseDN ?? '$domain$', limit: DIRECTORY_LIMIT, filter: directorySearchFilter(query) })
    return entries.map(directoryContact)
  } catch {
    throw new Error('Directory not available')
  }
}

export async function recentContacts(): Promise<ContactItem[]> {
  // The cache fills once per login; opening "Recent" first is such a time.
  const cache = await loadAutocompleteData()
  return cache.recentAddresses.map((entry) => ({
    uid: entry.email,
    name: entry.name || entry.email,
    email: entry.email,
    emails: [entry.email],
    isRecentAddress: true,
  }))
}
