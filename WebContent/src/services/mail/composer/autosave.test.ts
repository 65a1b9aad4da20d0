// The autosave timer: one tick per period, each run to its end before the next is armed.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

let period = 60
vi.mock('../../core/prefs', async (original) => ({ ...(await original<typeof import('../../core/prefs')>()), getAutoSavePeriod: () => period }))
const { createAutosaveTimer } = await import('./drafts')

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('the autosave timer', () => {
  it('ticks once per period, arms the next tick only after a slow save ends, and stops for good', async () => {
    period = 45
    let finishSave = () => {}
    const tick = vi.fn(() => new Promise<void>((done) => (finishSave = done)))
    const timer = createAutosaveTimer(tick)
    timer.schedule()
    await vi.advanceTimersByTimeAsync(44_999)
    expect(tick).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(tick).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(200_000)
    expect(tick).toHaveBeenCalledTimes(1)
    finishSave()
    await vi.advanceTimersByTimeAsync(45_000)
    expect(tick).toHaveBeenCalledTimes(2)
    timer.stop()
    finishSave()
    await vi.advanceTimersByTimeAsync(200_000)
    expect(tick).toHaveBeenCalledTimes(2)
  })

  it('arms nothing for a period of 0 ("Never")', async () => {
    period = 0
    const tick = vi.fn(async () => {})
    createAutosaveTimer(tick).schedule()
    await vi.advanceTimersByTimeAsync(10_000_000)
    expect(tick).not.toHaveBeenCalled()
  })
})
