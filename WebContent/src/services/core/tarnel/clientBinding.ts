// Handlers of the server's asynchronous elements belong to one protocol client.
// A silent login after a lost session makes a new client (and a new server
// session) under the same signed-in layout, which the old handlers never hear:
// whoever listens binds to the client in use, and binds again, dropping the
// old handlers, once that client is replaced.
import { getTARNELClient, type TARNELClient } from './index'

export interface ClientBinding {
  /** Subscribes on the client in use unless bound to it already; true when it subscribed. */
  bind(): boolean
  /** Binds to the client in use only when bound before to another one; true when it did. */
  rebind(): boolean
  /** Bound to the client in use. */
  isCurrent(): boolean
  /** Drops the handlers; the next `bind` subscribes again. */
  release(): void
}

/** A binding whose `subscribe` adds the handlers on a client and answers their removers. */
export function createClientBinding(subscribe: (client: TARNELClient) => (() => void)[]): ClientBinding {
  let boundClient: TARNELClient | null = null
  let unsubscribers: (() => void)[] = []

  function currentClient(): TARNELClient | null {
    try {
      return getTARNELClient()
    } catch {
      return null
    }
  }

  function release(): void {
    for (const unsubscribe of unsubscribers) unsubscribe()
    unsubscribers = []
    boundClient = null
  }

  function bind(): boolean {
    const client = currentClient()
    if (!client || client === boundClient) return false
    release()
    boundClient = client
    unsubscribers = subscribe(client)
    return true
  }

  return {
    bind,
    rebind: () => boundClient !== null && bind(),
    isCurrent: () => boundClient !== null && boundClient === currentClient(),
    release,
  }
}
