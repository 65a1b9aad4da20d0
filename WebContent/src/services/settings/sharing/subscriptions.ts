// Subscriptions to other accounts' shared mailboxes and file folders, and the
// search for the mailboxes one account shares.
import { getOwnerFromPath } from '../../core/engine/rights'
import { getTARNELClient } from '../../core/tarnel'
import { sharedFolderName } from './rights'

export interface SharedSubscription {
  mailbox: string
  owner: string
  folderName: string
  /** The rights letters the user holds on the mailbox, when the server names them. */
  rights?: string
}

export interface SharedMailbox {
  path: string
  name: string
  owner: string
  mailboxClass: string
  messages?: number
  isSubscribed: boolean
}

export async function listSharedSubscriptions(): Promise<SharedSubscription[]> {
  const { data } = await getTARNELClient().request('mailboxSubList', { filter: '~*/%' })
  const entries: SharedSubscription[] = []
  for (const element of data) {
    const mailbox = element.mailbox
    if (typeof mailbox !== 'string') continue
    const owner = getOwnerFromPath(mailbox)
    if (owner === null) continue
    const rights = typeof element.rights === 'string' ? element.rights : undefined
    entries.push({ mailbox, owner, folderName: sharedFolderName(mailbox), ...(rights === undefined ? {} : { rights }) })
  }
  return entries
}

async function updateMailboxSubscription(mailbox: string, mode: 'add' | 'remove'): Promise<void> {
  const client = getTARNELClient()
  const requestBody = client.formRequestBody({ xml: { node: 'mailboxSubscription', atts: { mailbox, mode } } })
  await client.request('mailboxSubUpdate', { requestBody })
}

export function subscribeMailbox(path: string): Promise<void> {
  return updateMailboxSubscription(path, 'add')
}

export function unsubscribeMailbox(path: string): Promise<void> {
  return updateMailboxSubscription(path, 'remove')
}

export async function subscribeFileFolder(path: string): Promise<void> {
  const client = getTARNELClient()
  const requestBody = client.formRequestBody({ xml: { node: 'fileSubscription', atts: { fileName: path, mode: 'add' } } })
  await client.request('fileSubUpdate', { requestBody })
}

function integerAttribute(text: unknown): number | undefined {
  if (typeof text !== 'string' || !/^\s*[+-]?\d+\s*$/.test(text)) return undefined
  return Number.parseInt(text, 10)
}

/**
 * The mailboxes that one account shares with the user, of one class when
 * asked. The user name is typed by the user and the listing filter reads
 * "*", "%" and "/" in it, so only mailboxes of exactly that owner are taken.
 */
export async function listUserSharedMailboxes(user: string, mailboxClass?: string): Promise<SharedMailbox[]> {
  const { data } = await getTARNELClient().request('mailboxList', { filter: '~' + user + '/*' })
  const subscribed = new Set((await listSharedSubscriptions()).map((entry) => entry.mailbox))
  const found: SharedMailbox[] = []
  for (const element of data) {
    const path = element.mailbox
    if (element._tagName !== 'mailbox' || typeof path !== 'string' || getOwnerFromPath(path) !== user) continue
    // The server names the class "Class"; "mailboxClass" is read first where a server sends it.
    const foundClass = element.mailboxClass ?? element.Class
    const pathClass = typeof foundClass === 'string' ? foundClass : ''
    if (mailboxClass && pathClass !== mailboxClass) continue
    const messages = integerAttribute(element.messages ?? element.Messages)
    found.push({
      path,
      name: sharedFolderName(path),
      owner: user,
      mailboxClass: pathClass,
      ...(messages !== undefined ? { messages } : {}),
      isSubscribed: subscribed.has(path),
    })
  }
  return found
}
