// Reads the server's unsolicited instant-messaging elements into plain
// records. Everything here is data another user chose, except the element's
// own attributes that name the peer: those the server sets, so a message is
// always attributed to the account the server says sent it. Texts stay plain
// text; views show them as text, never as markup.
import type { TARNELElement } from '../../core/tarnel'

function attribute(element: TARNELElement, name: string): string {
  const value = element[name]
  return typeof value === 'string' ? value : ''
}

function children(element: TARNELElement): TARNELElement[] {
  return Array.isArray(element._children) ? element._children : []
}

function childNamed(element: TARNELElement, name: string): TARNELElement | undefined {
  return children(element).find((child) => child._tagName === name)
}

function textOf(element: TARNELElement | undefined): string {
  return typeof element?._text === 'string' ? element._text : ''
}

export type IncomingIM =
  | { peer: string; kind: 'composing' }
  | { peer: string; kind: 'paused' }
  | { peer: string; kind: 'text'; text: string }
  | { peer: string; kind: 'empty' }

/** A readIM element: a typing notice, a stop of typing, or a text; null without a peer. */
export function readIncomingIM(element: TARNELElement): IncomingIM | null {
  const peer = attribute(element, 'peer') || attribute(element, 'from')
  if (!peer) return null
  const list = children(element)
  if (list.some((child) => child._tagName === 'composing')) return { peer, kind: 'composing' }
  if (list.some((child) => child._tagName === 'paused' || child._tagName === 'gone')) return { peer, kind: 'paused' }
  const body = childNamed(element, 'body')
  const text = body
    ? textOf(body)
    : textOf(element) ||
      attribute(element, 'body')
        .replace(/<[^>]*>/g, '')
        .trim()
  return text ? { peer, kind: 'text', text } : { peer, kind: 'empty' }
}

export type IncomingPresence =
  | { address: string; kind: 'subscribe' }
  | { address: string; kind: 'answer' }
  | { address: string; kind: 'presence'; presence: string; statusText: string }

/** A presence element: a subscription request, an answer to one, or a buddy's presence; null without an address. */
export function readIncomingPresence(element: TARNELElement): IncomingPresence | null {
  const address = attribute(element, 'peer') || attribute(element, 'from') || attribute(element, 'jid')
  if (!address) return null
  const type = attribute(element, 'type')
  if (type === 'subscribe') return { address, kind: 'subscribe' }
  if (type === 'subscribed' || type === 'unsubscribed') return { address, kind: 'answer' }
  let presence = 'offline'
  if (type !== 'unavailable') {
    presence = textOf(childNamed(element, 'presence')) || presence
    if (presence === 'offline' && !type) presence = attribute(element, 'presence') || attribute(element, 'show') || 'online'
  }
  const statusText = textOf(childNamed(element, 'status')) || attribute(element, 'status')
  return { address, kind: 'presence', presence, statusText }
}

export interface IncomingRosterItem {
  address: string
  subscription: string
  name: string
  ask: string
  groups: string[]
}

/** A rosterItem element; null without an address. */
export function readIncomingRosterItem(element: TARNELElement): IncomingRosterItem | null {
  const address = attribute(element, 'peer') || attribute(element, 'jid')
  if (!address) return null
  return {
    address,
    subscription: attribute(element, 'subscription'),
    name: attribute(element, 'name'),
    ask: attribute(element, 'ask'),
    groups: children(element)
      .filter((child) => child._tagName === 'group')
      .map(textOf)
      .filter((group) => group !== ''),
  }
}

/** The part of an address before the at sign, else the address itself. */
export function addressName(address: string): string {
  const at = address.indexOf('@')
  return at > 0 ? address.slice(0, at) : address
}
