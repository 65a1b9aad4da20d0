// One exchange of the delta request mailboxSync and how its report elements
// are read. Both the full synchronisation and the cached-folder passes speak it.
import { toEmailSummary } from '../../core/engine/mail'
import { resolveMessageFlags, type EmailSummary } from '../list'
import { getTARNELClient, type TARNELElement } from '../../core/tarnel'

/** The most changes one answer carries. */
export const SYNC_PAGE_LIMIT = 500

/** The sync point of a client that has seen nothing yet. */
export const FIRST_SYNC_POINT = '0'

/** A server that announces more changes but names no new sync point would be asked the same forever. */
export const SYNC_POINT_REPEATED = 'The server announced more changes without a new sync point'

/** Fails when an answer announces more changes at the sync point it was asked for. */
export function checkSyncPointMoved(asked: string, next: string, more: boolean): void {
  if (more && next === asked) throw new Error(SYNC_POINT_REPEATED)
}

/** The `mailboxSyncReport` elements of one answer, in answer order. */
export async function exchangeMailboxSync(handle: string, syncID: string, clientID: string): Promise<TARNELElement[]> {
  const { data } = await getTARNELClient().request('mailboxSync', { folder: handle, syncID, clientID, limit: String(SYNC_PAGE_LIMIT) })
  return data.filter((element) => element._tagName === 'mailboxSyncReport')
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

/** The new sync point an "info" element names, or null when the element names none. */
export function reportedSyncPoint(element: TARNELElement): { syncID: string; hasMore: boolean } | null {
  if (element.mode !== 'info' || typeof element.syncID !== 'string') return null
  return { syncID: element.syncID, hasMore: element.hasMore === 'yes' }
}

/** The message a change names: `origUID` before `UID`. */
export function reportedUid(element: TARNELElement): string {
  return text(element.origUID) || text(element.UID)
}

/** An added or updated message as a summary; its UID is `UID`, else `origUID`. */
export function reportedSummary(element: TARNELElement, folder: string): EmailSummary | null {
  const item = text(element.UID) ? element : { ...element, UID: element.origUID }
  return toEmailSummary(item, folder) as EmailSummary | null
}

/** The flags of a flag change: its FLAGS child split at commas, without the server's "-" entries. */
export function reportedFlags(element: TARNELElement): string[] {
  const flagsChild = element._children?.find((child) => child._tagName === 'FLAGS')
  const names = text(flagsChild?._text)
    .split(',')
    .map((name) => name.trim())
    .filter(Boolean)
  return resolveMessageFlags(names)
}
