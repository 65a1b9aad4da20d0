// Which presence symbol a buddy's protocol presence shows.

/** On a contact card: nothing ("") for offline or unknown. */
export function cardPresence(presence: string | undefined): string {
  switch (presence) {
    case 'online':
    case 'mobile':
      return 'online'
    case 'away':
    case 'xa':
      return 'away'
    case 'be-back':
    case 'out-lunch':
    case 'in-meeting':
    case 'on-phone':
      return presence
    case 'dnd':
    case 'busy':
      return 'busy'
    default:
      return ''
  }
}

/** In the chat's buddy list: online, away, busy or offline. */
export function chatPresence(presence: string | undefined): string {
  if (presence === 'online') return 'online'
  if (presence === 'away' || presence === 'xa') return 'away'
  if (presence === 'dnd' || presence === 'busy') return 'busy'
  return 'offline'
}
