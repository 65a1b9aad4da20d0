// Moving messages of the native IMAP mode by dropping them on another mailbox
// of the same account. The drag item travels as "application/json".
import { moveMessage } from '../../../services/mail/imap/client'

/** The UIDs a dropped drag item names; none when the transfer holds no readable item. */
export function droppedUids(transfer: DataTransfer | null): string[] {
  let item: unknown
  try {
    item = JSON.parse(transfer?.getData('application/json') || 'null')
  } catch {
    return []
  }
  if (typeof item !== 'object' || item === null) return []
  const { uids, uid } = item as { uids?: unknown; uid?: unknown }
  const listed = Array.isArray(uids) ? uids : [uid]
  return listed.filter((value): value is string => typeof value === 'string' && value !== '')
}

/**
 * Moves the messages one by one; a failure ends the moves, and the messages
 * moved before it stay moved. Answers the UIDs that moved.
 */
export async function moveDropped(accountId: string, mailbox: string, uids: readonly string[], target: string): Promise<string[]> {
  const moved: string[] = []
  for (const uid of uids) {
    try {
      await moveMessage(accountId, mailbox, uid, target)
    } catch {
      break
    }
    moved.push(uid)
  }
  return moved
}
