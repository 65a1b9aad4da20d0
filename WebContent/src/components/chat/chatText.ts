// How past conversations are named and dated in the chat list.
import { $t } from '../../i18n'

/** "Group Chat" for a group conversation, else the part of the address before the at sign. */
export function pastChatName(peer: string, groupLabel: string): string {
  if (peer.startsWith('chatgroup-')) return groupLabel
  const at = peer.indexOf('@')
  return at > 0 ? peer.slice(0, at) : peer
}

const DAY_MS = 86400000

/** "Today", "Yesterday", a short weekday within a week, else a short month and day. */
export function pastChatDate(date: Date, locale: string, now = new Date()): string {
  const startOfDay = (value: Date) => new Date(value.getFullYear(), value.getMonth(), value.getDate()).getTime()
  const days = Math.round((startOfDay(now) - startOfDay(date)) / DAY_MS)
  if (days <= 0) return $t('date.today')
  if (days === 1) return $t('date.yesterday')
  if (days < 7) return date.toLocaleDateString(locale, { weekday: 'short' })
  return date.toLocaleDateString(locale, { month: 'short', day: 'numeric' })
}

/** A pop-up's text: at most 120 characters, then "...". */
export function popupBody(body: string): string {
  return body.length > 120 ? body.slice(0, 120) + '...' : body
}
