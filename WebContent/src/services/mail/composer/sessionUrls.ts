// Session URLs of stored message parts, as the server serves them to this session.
import { getTARNELClient } from '../../core/tarnel'

function sessionBase(): string {
  const client = getTARNELClient()
  return client.getBaseUrl().replace(/\/$/, '') + '/Session/' + client.getSessionId()
}

/** The URL of one part of a stored message. */
export function messagePartUrl(mailbox: string, uid: number | string, partId: string, name: string): string {
  return sessionBase() + '/MIME/' + encodeURIComponent(mailbox) + '-MM-1/' + uid + '-' + partId + '-B/' + encodeURIComponent(name)
}

/** The URL of a whole stored message. */
export function messageUrl(mailbox: string, uid: number | string, name: string): string {
  return sessionBase() + '/MIME/' + encodeURIComponent(mailbox) + '-MM-1/' + uid + '-B/' + encodeURIComponent(name)
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
}

export interface CidPart {
  partId: string
  filename: string
  contentID?: string
}

/**
 * Points every "cid:" reference of the HTML at the part it names (compared without
 * regard to case); `withBrackets` also rewrites the "cid:<id>" form.
 */
export function replaceCidReferences(html: string, parts: readonly CidPart[], mailbox: string, uid: number | string, withBrackets = false): string {
  let result = html
  for (const part of parts) {
    const id = (part.contentID ?? '').replace(/^<|>$/g, '')
    if (!id) continue
    const url = messagePartUrl(mailbox, uid, part.partId, part.filename)
    const forms = withBrackets ? ['<' + id + '>', id] : [id]
    for (const form of forms) result = result.replace(new RegExp('cid:' + escapeRegExp(form), 'gi'), () => url)
  }
  return result
}
