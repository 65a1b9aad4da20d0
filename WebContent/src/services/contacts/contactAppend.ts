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

/**
 * Opens a contacts mailbox under its handle; a refused open is tried once more as a reopen.
 * Answers true when this call opened the handle, false when it was open already (a reopen).
 */
export async function openContactsFolder(handle: string, mailbox: string): Promise<boolean> {
  const client = getTARNELClient()
  const args = { folder: handle, mailbox, mailboxClass: 'IPF.Contact', sortField: 'Subject' }
  try {
    await client.request('folderOpen', args)
    return true
  } catch {
    await client.request('folderReopen', args)
    return false
  }
}

/**
 * Runs `write` with a handle on the contacts mailbox: the given one, else a handle opened for
 * this write and closed after it. A handle that was open already (the contacts view holds the
 * mailbox's usual handle) belongs to its opener and stays open.
 */
export async function withContactsFolder<T>(mailbox: string, handle: string | undefined, write: (handle: string) => Promise<T>): Promise<T> {
  if (handle) return write(handle)
  const client = getTARNELClient()
  const own = client.createFolderHandle(mailbox)
  const opened = await openContactsFolder(own, mailbox)
  try {
    return await write(own)
  } finally {
    if (opened) await client.request('folderClose', { folder: own }).catch(() => undefined)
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
  const mailbox = options.mailbox || contactsBoxName()
  const body = form.rawVCard ? serializeVCardToXML(patchRawVCard(form.rawVCard, form)) : buildVCardBody(form)
  const replaces = options.uid || form.uid
  const { data } = await withContactsFolder(mailbox, options.folderHandle, (handle) =>
    getTARNELClient().request('contactAppend', {
      folder: handle,
      targetMailbox: mailbox,
      report: 'uid',
      replacesUID: replaces || undefined,
      checkOld: replaces ? 'yes' : undefined,
      body,
    }),
  )
  return answeredUid(data) || replaces || ''
}
