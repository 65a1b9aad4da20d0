// Moving, deleting and redirecting messages on the server.
import { prefText } from '../../core/prefs'
import { getTARNELClient, type RequestBody } from '../../core/tarnel'
import { getFolderHandle } from './folders'

/** A request's content listing the messages by UID, in the caller's order. */
export function uidListBody(uids: readonly string[]): RequestBody {
  return getTARNELClient().formRequestBody({ xmlList: uids.map((uid) => ({ node: 'UID', body: { text: String(uid) } })) })
}

export async function moveMessages(mailbox: string, targetMailbox: string, uids: string[]): Promise<void> {
  // An empty list names no message: the server would be asked for nothing.
  if (uids.length === 0) return
  const folder = await getFolderHandle(mailbox)
  await getTARNELClient().request('messageMove', { folder, targetMailbox, requestBody: uidListBody(uids) })
}

/** Moves the messages to the trash; in the trash itself they are removed for good. */
export async function deleteMessages(mailbox: string, uids: string[]): Promise<void> {
  if (uids.length === 0) return
  const trash = prefText('TrashBox') || 'Trash'
  if (mailbox !== trash) return moveMessages(mailbox, trash, uids)
  const folder = await getFolderHandle(mailbox)
  await getTARNELClient().request('messageRemove', { folder, requestBody: uidListBody(uids) })
}

/** Sends the message on unchanged to the addresses. */
export async function redirectMessage(mailbox: string, uid: string, addresses: string[]): Promise<void> {
  const folder = await getFolderHandle(mailbox)
  const client = getTARNELClient()
  const requestBody = client.formRequestBody({ xmlList: addresses.map((address) => ({ node: 'To', body: { text: address } })) })
  await client.request('messageRedirect', { folder, UID: uid, requestBody })
}
