import { afterEach, describe, expect, it, vi } from 'vitest'
import { createApp, defineComponent, h } from 'vue'
import { reportPageErrors } from './pageErrors'

afterEach(() => {
  delete window.__TERVALO__
})

describe("the page's errors in the desktop program's log", () => {
  it('logs an error inside a component, an uncaught error and an unhandled rejection with the level ERROR', async () => {
    const invoke = vi.fn(async () => null)
    window.__TERVALO__ = { invoke, transformCallback: vi.fn() }
    const Broken = defineComponent({
      setup() {
        throw new TypeError('no mailbox')
      },
      render: () => h('div'),
    })
    const app = createApp(Broken)
    reportPageErrors(app)
    vi.spyOn(console, 'error').mockImplementation(() => undefined)
    app.mount(document.createElement('div'))
    window.dispatchEvent(new ErrorEvent('error', { error: new RangeError('bad index'), filename: 'app.js', lineno: 7 }))
    const rejection = new Event('unhandledrejection') as PromiseRejectionEvent
    Object.assign(rejection, { reason: 'server gone' })
    window.dispatchEvent(rejection)
    expect(invoke.mock.calls).toEqual([
      ['js_log', { level: 'ERROR', msg: 'Error in setup function: TypeError: no mailbox' }],
      ['js_log', { level: 'ERROR', msg: 'Uncaught RangeError: bad index (app.js:7)' }],
      ['js_log', { level: 'ERROR', msg: 'Unhandled rejection: server gone' }],
    ])
  })
})
