// Listing a window of a mailbox's message summaries.
import { resolveFlags, toEmailSummary } from '../../core/engine/mail'
import { getTARNELClient } from '../../core/tarnel'
import { getFolderHandle } from './folders'
import type { EmailSummary } from './types'

/** A window of a listing by position, both ends included. */
export interface BrowseWindow {
  from?: number
  till?: number
}

/** The summaries of positions `from` to `till` (one page of 50 by default), in the server's order. */
export async function browseFolder(mailbox: string, { from = 0, till = 49 }: BrowseWindow = {}): Promise<EmailSummary[]> {
  const folder = await getFolderHandle(mailbox)
  const client = getTARNELClient()
  const { data } = await client.request('folderBrowse', {
    folder,
    requestBody: client.formRequestBody({ xml: { node: 'index', atts: { from: String(from), till: String(till) } } }),
  })
  const summaries: EmailSummary[] = []
  for (const element of data) {
    if (element._tagName !== 'folderReport' || typeof element.index !== 'string') continue
    // An item the engine cannot read is left out, not the whole page.
    const summary = toEmailSummary(element, mailbox)
    if (summary) summaries.push(summary as unknown as EmailSummary)
  }
  return summaries
}

/** The flags a message really carries: the server's list without its "-" entries. */
export function resolveMessageFlags(flags: string[]): string[] {
  return resolveFlags(flags)
}
