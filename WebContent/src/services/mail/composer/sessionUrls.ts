// Session URLs of stored message parts, as the server serves them to this session.
import { registerReset } from '../../core/resetRegistry'
import { getTARNELClient } from '../../core/tarnel'

// The sessions of this login that part URLs were made for. A silent login after a lost session
// begins another one, while a message being written still shows the pictures of the message it
// answers under the old session's URLs: those, and only those, are this login's own.
const sessionsOfLogin = new Set<string>()

registerReset('sessionUrls', () => sessionsOfLogin.clear())

function serverSessions(): string {
  return getTARNELClient().getBaseUrl().replace(/\/$/, '') + '/Session/'
}

function sessionBase(): string {
  const sessionId = getTARNELClient().getSessionId()
  if (sessionId) sessionsOfLogin.add(sessionId)
  return serverSessions() + sessionId
}

/**
 * The URL under the session in use of a stored message part that a session of this login was
 * given; null for any other URL (another server's, another session's, or no part at all).
 */
export function ownPartUrl(url: string): string | null {
  const current = getTARNELClient().getSessionId()
  const base = serverSessions()
  if (!current || !url.startsWith(base)) return null
  const path = url.slice(base.length)
  const slash = path.indexOf('/')
  if (slash <= 0 || !path.startsWith('/MIME/', slash)) return null
  const sessionId = path.slice(0, slash)
  if (sessionId !== current && !sessionsOfLogin.has(sessionId)) return null
  return base + current + path.slice(slash)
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
