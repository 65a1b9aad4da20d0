// The refused-login marks over a stand-in for the desktop program's event subscription.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { removeNativeBridge } from '../testing/nativeBridge'
import { useImapAccountStatusStore } from './imapAccountStatus'

let listener: ((message: unknown) => void) | null = null

beforeEach(() => {
  setActivePinia(createPinia())
  window.__TERVALO__ = {
    invoke: vi.fn(async () => 1),
    transformCallback: (fn: (message: unknown) => void) => {
      listener = fn
      return 1
    },
  }
})
afterEach(removeNativeBridge)

const emit = (payload: unknown) => listener?.({ event: 'imap_event', id: 1, payload })

describe('the refused logins of the external accounts', () => {
  it("keeps the server's text of a refused login until the account's settings change", async () => {
    const status = useImapAccountStatusStore()
    await status.watch()
    emit('{"type":"new_mail","account_id":"a1","mailbox":"INBOX","count":1}')
    emit('not json')
    emit('{"type":"login_refused","account_id":"a1","mailbox":"INBOX","count":0,"error":"IMAP login: [AUTHENTICATIONFAILED] Authentication failed."}')
    emit({ type: 'login_refused', account_id: 'a2', mailbox: 'INBOX', count: 0 })
    expect(status.loginRefused).toEqual({ a1: 'IMAP login: [AUTHENTICATIONFAILED] Authentication failed.', a2: '' })
    status.forget('a1')
    expect(status.loginRefused).toEqual({ a2: '' })
  })

  it('listens once however often it is asked', async () => {
    const status = useImapAccountStatusStore()
    await Promise.all([status.watch(), status.watch()])
    expect(window.__TERVALO__!.invoke).toHaveBeenCalledTimes(1)
  })
})
