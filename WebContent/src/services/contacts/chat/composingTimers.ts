// Named timers for the typing indicators: one per peer ("composing:" + peer),
// restarted by every typing notice and cleared when the peer stops or sends.

export const COMPOSING_DURATION_MS = 10000

export function createComposingTimers(defaultDurationMs = COMPOSING_DURATION_MS) {
  const timers = new Map<string, ReturnType<typeof setTimeout>>()
  const key = (peer: string) => 'composing:' + peer
  const clear = (name: string) => {
    clearTimeout(timers.get(name))
    timers.delete(name)
  }
  return {
    /** Starts the peer's timer, replacing a running one. */
    setComposing(peer: string, callback: () => void, durationMs = defaultDurationMs) {
      const name = key(peer)
      clear(name)
      timers.set(
        name,
        setTimeout(() => {
          timers.delete(name)
          callback()
        }, durationMs),
      )
    },
    clearComposing: (peer: string) => clear(key(peer)),
    clearAll() {
      for (const name of [...timers.keys()]) clear(name)
    },
  }
}
