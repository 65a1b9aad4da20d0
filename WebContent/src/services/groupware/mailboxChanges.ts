// How the groupware stores hear that a mailbox changed. The page event is
// relayed only while something follows folders (the mail view, an open address
// book), and only from the client that relay bound to; the stores must hear
// changes on every screen, so they hear the server's own notice on their
// client too. One server notice reaches them once, whichever way came first.
import type { TARNELClient } from '../core/tarnel'
import { onMailboxModified } from '../mail/mailboxes/folderSync'

/** Subscribes `changed` on `client`; answers the removers (see `createClientBinding`). */
export function onMailboxChange(client: TARNELClient, changed: (mailbox: string) => void): (() => void)[] {
  // Both ways run within the one dispatch of a notice: the second of them is that notice again.
  let justHeard: string | null = null
  const hear = (mailbox: unknown) => {
    if (typeof mailbox !== 'string' || mailbox === justHeard) return
    justHeard = mailbox
    queueMicrotask(() => {
      justHeard = null
    })
    changed(mailbox)
  }
  return [onMailboxModified(hear), client.onAsync('mailboxModified', (element) => hear(element.mailbox))]
}
