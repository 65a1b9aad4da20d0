// A mailbox's access-control list: reading it, setting or removing one entry,
// and sharing a mailbox with another account (telling the grantee when asked).
// Patterns and rights travel as given, escaped, so neither can change what a
// request does.
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'
import { sendMailboxShareNotification } from './shareNotification'

export interface MailboxAclEntry {
  /** A user, group or address. */
  pattern: string
  /** Rights letters; empty for no access. */
  rights: string
}

function aclEntry(element: TARNELElement): MailboxAclEntry | null {
  const pattern = element.pattern
  if (element._tagName !== 'aclElem' || typeof pattern !== 'string' || pattern === '') return null
  return { pattern, rights: element._text ?? '' }
}

export async function listMailboxACL(mailbox: string): Promise<MailboxAclEntry[]> {
  const { data } = await getTARNELClient().request('mailboxACLList', { mailbox })
  // The entries come at the top level or inside one mailboxACL element.
  const elements = data.flatMap((element) => (element._tagName === 'mailboxACL' ? (element._children ?? []) : [element]))
  return elements.map(aclEntry).filter((entry): entry is MailboxAclEntry => entry !== null)
}

export async function setMailboxACL(mailbox: string, pattern: string, rights: string): Promise<void> {
  const client = getTARNELClient()
  const requestBody = client.formRequestBody({ xml: { node: 'aclElem', atts: { pattern }, body: { text: rights } } })
  await client.request('mailboxACLUpdate', { mailbox, requestBody })
}

export function removeMailboxACL(mailbox: string, pattern: string): Promise<void> {
  return setMailboxACL(mailbox, pattern, '')
}

export async function shareMailbox(mailbox: string, grantee: string, rights: string, notify = false): Promise<void> {
  await setMailboxACL(mailbox, grantee, rights)
  if (notify && rights !== '') await sendMailboxShareNotification(mailbox, grantee)
}

/**
 * The mailboxes one level below a mailbox. The listing filter reads "*" and
 * "%" in the mailbox's own name as wildcards, so only names that really lie
 * below it are taken: sharing with subfolders must reach no other mailbox.
 */
export async function listSubMailboxes(mailbox: string): Promise<string[]> {
  const { data } = await getTARNELClient().request('mailboxList', { filter: mailbox + '/%' })
  const prefix = mailbox + '/'
  return data
    .map((element) => element.mailbox)
    .filter((path): path is string => typeof path === 'string' && path.startsWith(prefix) && !path.slice(prefix.length).includes('/'))
}
