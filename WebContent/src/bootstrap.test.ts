import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installNativeBridge, removeNativeBridge } from './testing/nativeBridge'

const engine = vi.hoisted(() => ({ fails: false }))
vi.mock('./services/core/engine/engine', async (original) => ({
  ...(await original<typeof import('./services/core/engine/engine')>()),
  initEngine: vi.fn(async () => {
    if (engine.fails) throw new Error('engine missing')
  }),
}))

async function start() {
  vi.resetModules()
  const bootstrap = await import('./bootstrap')
  const credentials = await import('./services/core/credentials')
  const app = await bootstrap.startApplication()
  return { app, credentials }
}

beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>'
  localStorage.clear()
  engine.fails = false
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  removeNativeBridge()
  delete window.setLanguage
})

// Each test loads the whole application afresh, which takes seconds on a busy machine.
describe('starting the application', { timeout: 30000 }, () => {
  it('mounts the application, whose guard shows the login view', async () => {
    const { app } = await start()
    expect(app).not.toBeNull()
    await vi.waitFor(() => expect(document.querySelector('[data-view="LoginView"]')).not.toBeNull(), { timeout: 20000 })
    expect(window.location.hash).toBe('#/login?redirect=/')
    app!.unmount()
  })

  it('starts in the stored language with the real tables', async () => {
    localStorage.setItem('tervalo-locale', 'de')
    const { app } = await start()
    const { $t } = await import('./i18n')
    expect($t('errors.unknownError')).toBe('Unbekannter Fehler')
    expect($t('files.failedCreateDocument', 'x')).toBe('Failed to create document: x')
    app!.unmount()
  })

  it('mounts nothing when the engine cannot load, yet installs the console hooks', async () => {
    engine.fails = true
    const { app } = await start()
    expect(app).toBeNull()
    expect(document.getElementById('app')!.innerHTML).toBe('')
    expect(window.setLanguage).toBeTypeOf('function')
  })

  it('reads a persistently remembered password in the desktop program, ignoring failures', async () => {
    const invoke = installNativeBridge({ get_credential: () => 'secret' })
    localStorage.setItem('tervalo-pw-mode', 'persistent')
    const { app, credentials } = await start()
    expect(invoke).toHaveBeenCalledWith('get_credential', { key: 'tervalo-password' })
    expect(credentials.getRememberedPassword()).toBe('secret')
    app!.unmount()

    installNativeBridge({
      get_credential: () => {
        throw 'Secret Service is not available'
      },
    })
    const second = await start()
    expect(second.app).not.toBeNull()
    expect(second.credentials.getRememberedPassword()).toBeNull()
    second.app!.unmount()
  })

  it('never asks for a password in a browser or in session mode', async () => {
    localStorage.setItem('tervalo-pw-mode', 'persistent')
    const first = await start()
    first.app!.unmount()
    const invoke = installNativeBridge({ get_credential: () => 'secret' })
    localStorage.setItem('tervalo-pw-mode', 'session')
    const second = await start()
    expect(invoke).not.toHaveBeenCalled()
    second.app!.unmount()
  })
})

describe('a click right after a context menu', () => {
  // The guard stays on the document once installed, so the other platform goes first.
  it('goes through elsewhere', async () => {
    const { installMacContextMenuGuard } = await import('./bootstrap')
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue('Linux x86_64')
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15')
    installMacContextMenuGuard()
    let clicked = false
    document.body.addEventListener('click', () => (clicked = true))
    document.body.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true }))
    document.body.click()
    expect(clicked).toBe(true)
  })

  it('is swallowed on a Mac only', async () => {
    const { installMacContextMenuGuard } = await import('./bootstrap')
    const clicks: number[] = []
    const button = document.createElement('button')
    document.body.append(button)
    button.addEventListener('click', () => clicks.push(Date.now()))
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue('MacIntel')
    installMacContextMenuGuard()
    button.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true }))
    const swallowed = new MouseEvent('click', { bubbles: true, cancelable: true })
    button.dispatchEvent(swallowed)
    expect(clicks).toHaveLength(0)
    expect(swallowed.defaultPrevented).toBe(true)
    vi.spyOn(Date, 'now').mockReturnValue(Date.now() + 500)
    button.click()
    expect(clicks).toHaveLength(1)
  })
})
