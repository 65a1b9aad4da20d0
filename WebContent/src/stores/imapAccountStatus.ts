// The store "imapAccountStatus": which external IMAP accounts the desktop
// program stopped working on because their server refused the login, with the
// server's text. The program announces that once ("login_refused" on the
// event "imap_event") and tries again only after the account's settings
// change, so the mark stays until then.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { listen, type UnlistenFn } from '../platform/event'
import { isNativeShellHost } from '../platform/host'
import { IMAP_EVENT } from './imap'

interface RefusalPayload {
  type?: unknown
  account_id?: unknown
  error?: unknown
}

function readRefusal(payload: unknown): { accountId: string; error: string } | null {
  let value = payload
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value)
    } catch {
      return null
    }
  }
  if (value === null || typeof value !== 'object') return null
  const event = value as RefusalPayload
  if (event.type !== 'login_refused' || typeof event.account_id !== 'string') return null
  return { accountId: event.account_id, error: typeof event.error === 'string' ? event.error : '' }
}

export const useImapAccountStatusStore = defineStore('imapAccountStatus', () => {
  /** Account id → the server's refusal text. */
  const loginRefused = ref<Record<string, string>>({})
  let unlisten: UnlistenFn | null = null
  let listening = false

  /** Starts hearing the program's events, once for the page's life. */
  async function watch(): Promise<void> {
    if (listening || !isNativeShellHost()) return
    listening = true
    try {
      unlisten = await listen(IMAP_EVENT, (event) => {
        const refusal = readRefusal(event.payload)
        if (refusal) loginRefused.value = { ...loginRefused.value, [refusal.accountId]: refusal.error }
      })
    } catch {
      listening = false
    }
  }

  /** The account's settings changed: the program tries it again and reports anew. */
  function forget(accountId: string): void {
    const { [accountId]: _, ...rest } = loginRefused.value
    loginRefused.value = rest
  }

  function stop(): void {
    unlisten?.()
    unlisten = null
    listening = false
  }

  return { loginRefused, watch, forget, stop }
})
