// One run at a time: calls made during a run are dropped, wait, or queue.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createSingleFlight, type SingleFlightOptions } from './singleFlight'

/** An operation whose runs the test finishes by hand, one after the other. */
function scriptedOperation() {
  const runs: { args: string[]; finish: (value: string) => void; fail: (error: Error) => void }[] = []
  const operation = vi.fn(
    (...args: string[]) =>
      new Promise<string>((resolve, reject) => {
        runs.push({ args, finish: resolve, fail: reject })
      }),
  )
  return { operation, runs }
}

function wrapped(options: SingleFlightOptions<string[]> = {}) {
  const { operation, runs } = scriptedOperation()
  const events: string[] = []
  const flight = createSingleFlight(operation, {
    onStart: () => events.push('start'),
    onComplete: () => events.push('complete'),
    onDropped: (...args) => events.push('dropped ' + args.join(',')),
    ...options,
  })
  return { flight, operation, runs, events }
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('a single-flight operation', () => {
  it('drops a second call made during a run when it neither waits nor queues', async () => {
    const { flight, runs, events } = wrapped()
    const first = flight.execute('a')
    expect(flight.isExecuting()).toBe(true)
    await expect(flight.execute('b')).resolves.toBeUndefined()
    runs[0]!.finish('A')

    await expect(first).resolves.toBe('A')
    expect(runs.map((run) => run.args)).toEqual([['a']])
    expect(events).toEqual(['start', 'dropped b', 'complete'])
    expect(flight.isExecuting()).toBe(false)
  })

  it('with queue runs only the last of several calls made during a run, after it ends', async () => {
    const { flight, runs, events } = wrapped({ queue: true })
    const first = flight.execute('a')
    for (const args of ['b', 'c', 'd']) await expect(flight.execute(args)).resolves.toBeUndefined()
    runs[0]!.finish('A')
    await first
    expect(runs).toHaveLength(1)

    await vi.advanceTimersByTimeAsync(0)
    expect(runs.map((run) => run.args)).toEqual([['a'], ['d']])
    runs[1]!.finish('D')
    await vi.advanceTimersByTimeAsync(0)
    expect(events).toEqual(['start', 'complete', 'start', 'complete'])
  })

  it('with queue forgets the queued call after a cancel, and still finishes the running one', async () => {
    const { flight, runs } = wrapped({ queue: true })
    const first = flight.execute('a')
    await flight.execute('b')
    flight.cancel()
    await flight.execute('c')
    runs[0]!.finish('A')

    await expect(first).resolves.toBe('A')
    await vi.advanceTimersByTimeAsync(10)
    expect(runs.map((run) => run.args)).toEqual([['a']])
  })

  it('with wait runs a call made during a run once that run has ended, and answers its own result', async () => {
    const { flight, runs } = wrapped({ wait: true })
    const first = flight.execute('a')
    const second = flight.execute('b')
    await vi.advanceTimersByTimeAsync(0)
    expect(runs).toHaveLength(1)

    runs[0]!.fail(new Error('server gone'))
    await expect(first).rejects.toThrow('server gone')
    await vi.advanceTimersByTimeAsync(0)
    expect(runs.map((run) => run.args)).toEqual([['a'], ['b']])
    runs[1]!.finish('B')
    await expect(second).resolves.toBe('B')
  })

  it('ends a failed run like any other: the next call runs', async () => {
    const { flight, runs, events } = wrapped()
    const first = flight.execute('a')
    runs[0]!.fail(new Error('Not connected'))
    await expect(first).rejects.toThrow('Not connected')

    const second = flight.execute('b')
    runs[1]!.finish('B')
    await expect(second).resolves.toBe('B')
    expect(events).toEqual(['start', 'complete', 'start', 'complete'])
  })

  it('drops every call while temporary, waiting or not', async () => {
    const { flight, operation, events } = wrapped({ wait: true })
    flight.setTemporary(true)
    expect(flight.isTemporary()).toBe(true)
    await expect(flight.execute('a')).resolves.toBeUndefined()
    expect(operation).not.toHaveBeenCalled()
    expect(events).toEqual(['dropped a'])

    flight.setTemporary(false)
    void flight.execute('b')
    expect(operation).toHaveBeenCalledWith('b')
  })

  it('lets others wait for the end of the current run, and answers at once when none runs', async () => {
    const { flight, runs } = wrapped()
    await flight.waitForCompletion()

    void flight.execute('a')
    let ended = false
    const waiting = flight.waitForCompletion().then(() => (ended = true))
    await vi.advanceTimersByTimeAsync(0)
    expect(ended).toBe(false)
    runs[0]!.finish('A')
    await waiting
    expect(ended).toBe(true)
  })

  it('releases the waiting calls even when the completion callback throws', async () => {
    const { flight, runs } = wrapped({
      wait: true,
      onComplete: () => {
        throw new Error('listener broke')
      },
    })
    const first = flight.execute('a')
    const second = flight.execute('b')
    runs[0]!.finish('A')
    await expect(first).rejects.toThrow('listener broke')
    await vi.advanceTimersByTimeAsync(0)
    expect(runs).toHaveLength(2)
    runs[1]!.finish('B')
    await expect(second).rejects.toThrow('listener broke')
  })
})
