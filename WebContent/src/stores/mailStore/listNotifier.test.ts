// The shown folder's refresher: one run at a time, none during the store's own
// changes, and reports made meanwhile caught up once those end.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { createListNotifier } from './listNotifier'

afterEach(() => vi.useRealTimers())

function notifierWithGate() {
  let release = () => {}
  const refresh = vi.fn(() => new Promise<void>((done) => (release = done)))
  const notifier = createListNotifier({ threshold: 3, debounceMs: 200, refresh })
  return { notifier, refresh, release: () => release() }
}

describe('the list notifier', () => {
  it('runs once at a time and catches up a burst reported during a run once the count reaches the threshold', async () => {
    vi.useFakeTimers()
    const { notifier, refresh, release } = notifierWithGate()
    notifier.notify()
    notifier.syncNow()
    notifier.syncNow()
    expect(refresh).toHaveBeenCalledTimes(1)
    expect(notifier.isSyncing()).toBe(true)
    for (let i = 0; i < 3; i++) notifier.notify()
    release()
    await vi.advanceTimersByTimeAsync(200)
    expect(refresh).toHaveBeenCalledTimes(2)
    expect(notifier.getCount()).toBe(0)
  })

  it.each(['setAllOperation', 'setTemporary'] as const)(
    'skips runs while %s is set and runs 200 ms after it clears when reports came',
    async (flag) => {
      vi.useFakeTimers()
      const { notifier, refresh } = notifierWithGate()
      notifier[flag](true)
      notifier.notify()
      notifier.syncNow()
      expect(refresh).not.toHaveBeenCalled()
      notifier[flag](false)
      await vi.advanceTimersByTimeAsync(199)
      expect(refresh).not.toHaveBeenCalled()
      await vi.advanceTimersByTimeAsync(1)
      expect(refresh).toHaveBeenCalledTimes(1)
    },
  )

  it('does not run after a flag clears when nothing was reported', async () => {
    vi.useFakeTimers()
    const { notifier, refresh } = notifierWithGate()
    notifier.setTemporary(true)
    notifier.setTemporary(false)
    await vi.advanceTimersByTimeAsync(500)
    expect(refresh).not.toHaveBeenCalled()
  })
})
