// Password recovery from the login page of a browser: the server mails the
// account's recovery address instructions for a new password.
import { xmlEscape } from '../core/tarnel'

/** Sent, or refused with the server's own text (empty when it gave none or could not be reached). */
export type RecoveryOutcome = { sent: true } | { sent: false; serverError: string }

/** The domain of the account: after the name's "@", else the server's host name. */
export function recoveryDomain(name: string, base: string): string {
  const at = name.indexOf('@')
  if (at >= 0) return name.slice(at + 1).split('@')[0]!
  try {
    return new URL(base).hostname
  } catch {
    return ''
  }
}

function firstErrorText(answer: string): string {
  const match = /errorText="([^"]*)"/.exec(answer)
  return match?.[1] ?? ''
}

export async function requestPasswordRecovery(serverUrl: string, name: string): Promise<RecoveryOutcome> {
  const base = serverUrl.replace(/\/+$/, '')
  const body = "<TARNEL><recoverPassword id='0' domain='" + xmlEscape(recoveryDomain(name, base)) + "' userName='" + xmlEscape(name) + "' /></TARNEL>"
  try {
    const response = await fetch(base + '/tarnelLogin/', { method: 'POST', headers: { 'Content-Type': 'text/xml' }, body })
    const answer = await response.text()
    if (answer.includes('errorText')) return { sent: false, serverError: firstErrorText(answer) }
    return { sent: true }
  } catch {
    return { sent: false, serverError: '' }
  }
}
