import { afterEach, describe, expect, it, vi } from 'vitest'

afterEach(() => {
  delete window.__TERVALO__
  vi.resetModules()
})

// A fresh module each time: it keeps its registrations for the page's life.
async function freshModule() {
  return import('./windowClosing')
}

describe('work before the window closes', () => {
  it('answers the host only once every piece of work has settled, a failing one included', async () => {
    let hostCallback: ((payload: unknown) => unknown) | undefined
    const invoke = vi.fn(async () => 1)
    window.__TERVALO__ = { invoke, transformCallback: (fn) => ((hostCallback = fn), 7) }
    const { registerBeforeWindowCloses, WINDOW_CLOSING_EVENT } = await freshModule()
    const finished: string[] = []
    let release = () => {}
    registerBeforeWindowCloses(() => new Promise<void>((resolve) => (release = resolve)).then(() => finished.push('slow')))
    registerBeforeWindowCloses(async () => {
      throw new Error('server gone')
    })
    registerBeforeWindowCloses(async () => finished.push('quick'))
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(1))
    expect(invoke).toHaveBeenCalledWith('plugin:event|listen', { event: WINDOW_CLOSING_EVENT, target: { kind: 'Any' }, handler: 7 })

    let answered = false
    const answer = Promise.resolve(hostCallback!({ event: WINDOW_CLOSING_EVENT, id: 1, payload: {} })).then(() => (answered = true))
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect([answered, finished]).toEqual([false, ['quick']])
    release()
    await answer
    expect(finished).toEqual(['quick', 'slow'])
  })

  it('subscribes nothing outside the desktop program', async () => {
    const { registerBeforeWindowCloses, runBeforeWindowCloses } = await freshModule()
    const work = vi.fn(async () => undefined)
    registerBeforeWindowCloses(work)
    expect(window.__TERVALO__).toBeUndefined()
    await runBeforeWindowCloses()
    expect(work).toHaveBeenCalledTimes(1)
  })
})
