// Storing a contact: every write of a contact (new, edited or imported) goes
// through contactAppend, which stores the card as a message of a contacts
// mailbox, replacing the old message when one is named.
import { prefText } from '../core/prefs'
import { getTARNELClient, type TARNELElement } from '../core/tarnel'
import type { ContactForm } from './contactRecords'
import { buildVCardBody, patchRawVCard, serializeVCardToXML } from './vcardXml'

export interface ContactAppendOptions {
  mailbox?: string
  folderHandle?: string
  uid?: string
}

export const contactsBoxName = () => prefText('ContactsBox') || 'Contacts'

/** Opens a contacts mailbox under its handle; a refused open is tried once more as a reopen. */
export async function openContactsFolder(handle: string, mailbox: string): Promise<void> {
  const client = getTARNELClient()
  const args = { folder: handle, mailbox, mailboxClass: 'IPF.Contact', sortField: 'Subject' }
  try {
    await client.request('folderOpen', args)
  } catch {
    await client.request('folderReopen', args)
  }
}

/** The UID the answer names: of its first element that carries one. */
export function answeredUid(data: readonly TARNELElement[]): string {
  for (const item of data) {
    const uid = item.UID ?? item.uid
    if (typeof uid === 'string' && uid) return uid
  }
  return ''
}

/** Stores the form's card; answers the UID of the stored message. */
export async function contactAppend(form: ContactForm, options: ContactAppendOptions = {}): Promise<string> {
  const client = getTARNELClient()
  const mailbox = options.mailbox || contactsBoxName()
  let handle = options.folderHandle
  if (!handle) {
    handle = client.createFolderHandle(mailbox)
    await openContactsFolder(handle, mailbox)
  }
  const body = form.rawVCard ? serializeVCardToXML(patchRawVCard(form.rawVCard, form)) : buildVCardBody(form)
  const replaces = options.uid || form.uid
  const { data } = await client.request('contactAppend', {
    folder: handle,
    targetMailbox: mailbox,
    report: 'uid',
    replacesUID: replaces || undefined,
    checkOld: replaces ? 'yes' : undefined,
    body,
  })
  return answeredUid(data) || replaces || ''
}
