// The instant-messaging requests of the groupware server: the user's presence,
// the roster, messages and chat states, and the presence of named accounts.
// Every text that comes from the user or from another user is escaped, so it
// can only ever be content, never change the request it travels in.
import { getServerOrigin } from '../../../platform/host'
import { processRosterList } from '../../core/engine/chat'
import { getTARNELClient, xmlEscape } from '../../core/tarnel'
import { getTransport } from '../../core/transport'

export interface RosterEntry {
  jid: string
  name: string | null
  subscription: string | null
  presence: string | null
  /** The peer's status text. */
  status: string | null
  groups: string[]
}

export interface RosterList {
  roster: RosterEntry[]
  pendingSubscriptions: { jid: string }[]
}

export interface AccountPresence {
  presence: string
  status: string
}

/** The namespace of chat-state notifications (typing, paused). */
export const CHAT_STATES_NAMESPACE = 'http://jabber.org/protocol/chatstates'

export async function setPresenceStatus(value: string, options: { statusText?: string; priority?: number } = {}): Promise<void> {
  const status = options.statusText ? '<status>' + xmlEscape(options.statusText) + '</status>' : '<status/>'
  const priority = options.priority === undefined ? undefined : String(options.priority)
  if (value === 'offline') {
    await getTARNELClient().request('presenceSet', { type: 'unavailable', priority, body: status })
    return
  }
  await getTARNELClient().request('presenceSet', { priority, body: '<presence>' + xmlEscape(value) + '</presence>' + status })
}

export async function loadRosterList(): Promise<RosterList> {
  const { data } = await getTARNELClient().request('rosterList')
  return processRosterList<RosterList>(data)
}

export async function setRosterItem(peer: string, options: { subscription?: string; groups?: string[]; name?: string } = {}): Promise<void> {
  const body = (options.groups ?? []).map((group) => '<group>' + xmlEscape(group) + '</group>').join('')
  await getTARNELClient().request('rosterSet', {
    peer,
    subscription: options.subscription,
    name: options.name || undefined,
    body: body || undefined,
  })
}

export async function sendChatText(peer: string, text: string): Promise<void> {
  await getTARNELClient().request('sendIM', { peer, type: 'chat', body: '<body>' + xmlEscape(text) + '</body>' })
}

export async function sendChatState(peer: string, state: 'composing' | 'paused'): Promise<void> {
  await getTARNELClient().request('sendIM', { peer, body: '<' + state + ' xmlns="' + CHAT_STATES_NAMESPACE + '"/>' })
}

function readAccountPresence(value: unknown): AccountPresence | null {
  if (!value || typeof value !== 'object' || Array.isArray(value) || 'error' in value) return null
  const record = value as { presence?: unknown; status?: unknown }
  const text = (item: unknown, fallback: string) => (typeof item === 'string' ? item : fallback)
  if (Array.isArray(record.presence)) {
    return { presence: text(record.presence[0], 'offline'), status: text(record.presence[1], '') }
  }
  return { presence: text(record.presence, 'offline'), status: text(record.status, '') }
}

/** The presence of each named account as the server's session administration knows it; never fails. */
export async function getAccountPresence(accounts: string[]): Promise<Map<string, AccountPresence>> {
  const result = new Map<string, AccountPresence>()
  let sessionId = ''
  try {
    sessionId = getTARNELClient().getSessionId()
  } catch {
    return result
  }
  if (!sessionId || accounts.length === 0) return result
  try {
    const body = new URLSearchParams({ session: sessionId, op: 'getAccountPresence', paramType: 'json', param: JSON.stringify(accounts) })
    const response = await getTransport().request({
      method: 'POST',
      path: getServerOrigin() + '/sessionadmin.tvlq',
      body: body.toString(),
      contentType: 'application/x-www-form-urlencoded',
    })
    if (!response.ok) return result
    const answer: unknown = JSON.parse(await response.text())
    if (!answer || typeof answer !== 'object' || Array.isArray(answer)) return result
    for (const [account, value] of Object.entries(answer)) {
      const presence = readAccountPresence(value)
      if (presence) result.set(account, presence)
    }
  } catch {
    // an unreachable administration service just means nothing is known
  }
  return result
}
