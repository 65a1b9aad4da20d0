// The page-side event module of the desktop program ("event.js" in the build):
// subscribes a handler to a named event that the native host emits.

export interface NativeEvent<T = unknown> {
  event: string
  id: number
  payload: T
}

export interface ListenOptions {
  /** A window label; without one the handler hears the event from any source. */
  target?: string
}

export type UnlistenFn = () => void

function bridge() {
  const native = window.__TERVALO__
  if (!native) throw new Error('Events are only available in the tervalo desktop program')
  return native
}

/** A handler may answer a promise: the host can wait for it (see windowClosing.ts). */
export async function listen<T = unknown>(
  event: string,
  handler: (event: NativeEvent<T>) => void | Promise<unknown>,
  options: ListenOptions = {},
): Promise<UnlistenFn> {
  const native = bridge()
  let active = true
  const callbackId = native.transformCallback((message) => (active ? handler(message as NativeEvent<T>) : undefined))
  const target = options.target ? { kind: 'AnyLabel', label: options.target } : { kind: 'Any' }
  const eventId = await native.invoke('plugin:event|listen', { event, target, handler: callbackId })
  return () => {
    active = false
    native.invoke('plugin:event|unlisten', { event, eventId }).catch(() => {
      // the window is going away; nothing is left to unsubscribe
    })
  }
}
