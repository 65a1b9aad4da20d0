// How invitations show their dates and people.
import { parseEventDate } from '../../services/groupware/calendar'

/**
 * A date of an invitation in the reader's time: server date texts (a trailing
 * "Z" marks UTC) with date and time, 8-digit dates as a date, anything else
 * as it came.
 */
export function invitationDate(text: string | undefined, locale: string): string {
  if (!text) return ''
  if (/^\d{8}T\d{6}Z?$/.test(text)) {
    return parseEventDate(text).toLocaleString(locale, {
      weekday: 'short',
      day: 'numeric',
      month: 'short',
      year: 'numeric',
      hour: '2-digit',
      minute: '2-digit',
      hour12: false,
    })
  }
  if (/^\d{8}$/.test(text))
    return parseEventDate(text).toLocaleDateString(locale, { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' })
  return text
}

export function personText(person: { name?: string; email: string }): string {
  return person.name && person.name !== person.email ? `${person.name} <${person.email}>` : person.email
}
