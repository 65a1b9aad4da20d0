// The auth store against the simulated server, over real HTTP.
import { createPinia, setActivePinia } from 'pinia'
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { currentLocale, registerLocale, setLocale } from '../i18n'
import { engineForTests } from '../testing/engine'
import { installNativeBridge, removeNativeBridge } from '../testing/nativeBridge'
import { pointPageAt, useSimulator } from '../testing/simulator'
import { getRememberedPassword } from '../services/core/credentials'
import type { Engine } from '../services/core/engine/engine'
import { resetSessionState } from '../services/core/heartbeat'
import { clearPrefsCache } from '../services/core/prefs'
import { registerReset } from '../services/core/resetRegistry'
import { getSessionState } from '../services/core/sessionState'
import { getDefaultServerUrl, useAuthStore } from './auth'

const engine = vi.hoisted(() => ({ current: null as unknown, failPrefs: false }))
vi.mock('../services/core/engine/engine', async (original) => ({
  ...(await original<typeof import('../services/core/engine/engine')>()),
  getEngine: () => {
    if (engine.failPrefs)
      return {
        processPrefsResponse: () => {
          throw new Error('Preferences unreadable')
        },
      }
    return engine.current
  },
}))

const SECRET = 'JBSWY3DPEHPK3PXP'
const sim = useSimulator()
let auth: ReturnType<typeof useAuthStore>

beforeAll(async () => {
  // A stand-in that reads plain text preferences, for machines without the engine's build.
  engine.current = await engineForTests({
    processPrefsResponse: (dataJson: string) => {
      const [prefs] = JSON.parse(dataJson) as { _children?: { _tagName: string; _text?: string }[] }[]
      return JSON.stringify({ prefs: Object.fromEntries((prefs?._children ?? []).map((c) => [c._tagName, c._text ?? ''])) })
    },
  } as Partial<Engine>)
  registerLocale('en', { 'login.title': 'Sign in' })
  registerLocale('de', { 'login.title': 'Anmelden' })
  registerReset('session', resetSessionState)
  registerReset('prefs', clearPrefsCache)
})

afterAll(() => setLocale('en'))

beforeEach(() => {
  pointPageAt(sim.url)
  localStorage.clear()
  engine.failPrefs = false
  setActivePinia(createPinia())
  auth = useAuthStore()
})

afterEach(async () => {
  await auth.logout()
  removeNativeBridge()
  delete window.TERVALO_CONFIG
})

const requests = (name: string) => sim.log.filter((entry) => entry.body.includes('<' + name + ' '))
const liveSessions = () => sim.sessions().filter((s) => s.ended === null)

describe('logging in', () => {
  it('signs in, applies the language, starts the heartbeat and keeps the server', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg', prefs: { Language: 'de', SkinName: 'blue' } })
    await expect(auth.login(sim.url, 'anna', 'pw')).resolves.toBe(true)
    expect([auth.isLoggedIn, auth.userName, auth.realName, auth.loading, auth.error]).toEqual([true, 'anna', 'Anna Berg', false, null])
    expect(currentLocale.value).toBe('de')
    expect(liveSessions()[0]!.options).toMatchObject({ reportMailboxChanges: 'yes', skin: 'blue' })
    expect(getSessionState()).toBe('active')
    expect(localStorage.getItem('tarnel_server')).toBe(sim.url)
    expect(auth.serverUrl).toBe(sim.url)
  })

  it('in the desktop program signs in without waiting for the credential store, then tells why it kept no password', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    let refuse: (reason: string) => void = () => {}
    installNativeBridge({
      store_credential: () => new Promise((_, reject) => (refuse = reject)),
      delete_credential: () => null,
      js_log: () => null,
    })
    localStorage.setItem('tervalo-pw-mode', 'persistent')
    await expect(auth.login(sim.url, 'anna', 'pw')).resolves.toBe(true)
    expect(auth.isLoggedIn).toBe(true)
    refuse('Platform secure storage failure')
    await expect(auth.passwordKept()).resolves.toBe('Platform secure storage failure')
  })

  it("answers false with the server's text and leaves no session", async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    await expect(auth.login(sim.url, 'anna', 'wrong')).resolves.toBe(false)
    expect(auth.error).toBe('Incorrect password or account name')
    expect([auth.session, auth.isLoggedIn, auth.loading]).toEqual([null, false, false])
  })

  it('answers false and ends the accepted session when the preferences cannot be read', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    engine.failPrefs = true
    await expect(auth.login(sim.url, 'anna', 'pw')).resolves.toBe(false)
    expect(auth.error).toBe('Preferences unreadable')
    expect(auth.session).toBeNull()
    expect(liveSessions()).toEqual([])
    expect(localStorage.getItem('tervalo-resume-urlid')).toBeNull()
    expect(getSessionState()).not.toBe('active')
  })

  it('words a server that cannot be reached', async () => {
    await expect(auth.login('http://127.0.0.1:9', 'anna', 'pw')).resolves.toBe(false)
    expect(auth.error).toBeTruthy()
    expect(auth.session).toBeNull()
  })

  it('logs the previous session out before a new login', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    await auth.login(sim.url, 'anna', 'pw')
    const first = liveSessions()[0]!.urlID
    await auth.login(sim.url, 'anna', 'pw')
    expect(liveSessions().map((s) => s.urlID)).not.toContain(first)
    expect(liveSessions()).toHaveLength(1)
  })
})

describe('the second factor', () => {
  it('waits for the code before anything else, then completes the login', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', x2auth: true, totpSecret: SECRET })
    installNativeBridge({ store_credential: () => null, delete_credential: () => null })
    await expect(auth.login(sim.url, 'anna', 'pw')).resolves.toBe(true)
    expect([auth.isLoggedIn, auth.x2authRequired, auth.x2authStep]).toEqual([false, true, 'select'])
    expect(localStorage.getItem('tarnel_server')).toBe(sim.url)
    expect(requests('prefsRead')).toHaveLength(0)

    await auth.x2AuthStart('totp')
    expect(auth.x2authStep).toBe('code')
    await auth.x2AuthVerify('000000')
    expect([auth.x2authError, auth.x2authStep, auth.isLoggedIn]).toEqual(['Wrong verification code', 'code', false])

    await auth.x2AuthVerify(sim.totp(SECRET))
    expect([auth.isLoggedIn, auth.x2authRequired, auth.x2authStep, auth.x2authError]).toEqual([true, false, null, null])
    expect(requests('prefsRead')).toHaveLength(1)
    // The pending credentials reach the remembered login once the second factor is done.
    expect(JSON.parse(localStorage.getItem('tervalo-desktop-credentials')!)).toEqual({ server: sim.url, username: 'anna' })
    expect(getRememberedPassword()).toBe('pw')
  })

  it('drops a second submission of a code while the first is verified', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', x2auth: true, totpSecret: SECRET })
    await auth.login(sim.url, 'anna', 'pw')
    await auth.x2AuthStart('totp')
    const code = sim.totp(SECRET)
    await Promise.all([auth.x2AuthVerify(code), auth.x2AuthVerify(code)])
    expect(requests('x2AuthComplete')).toHaveLength(1)
    expect(auth.isLoggedIn).toBe(true)
  })

  it('enrols a TOTP secret when the account has none', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', x2auth: true })
    await auth.login(sim.url, 'anna', 'pw')
    await auth.x2AuthStart('totp')
    expect([auth.x2authStep, auth.x2authError]).toEqual(['totp-setup', null])
    expect(auth.x2authTotpQr).toMatch(/^data:image\/png;base64,iVBOR/)
    const { state } = sim as unknown as { state: { sessions: Map<string, { pendingTotpSecret: string }> } }
    const pending = [...state.sessions.values()][0]!.pendingTotpSecret
    await auth.x2AuthTotpInit('000000')
    expect(auth.x2authError).toBe('Wrong verification code')
    await auth.x2AuthTotpInit(sim.totp(pending))
    expect(auth.isLoggedIn).toBe(true)
  })

  it('signs out when the second factor is cancelled', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', x2auth: true, totpSecret: SECRET })
    await auth.login(sim.url, 'anna', 'pw')
    await auth.x2AuthCancel()
    expect([auth.session, auth.x2authRequired, auth.x2authStep, auth.isLoggedIn]).toEqual([null, false, null, false])
    expect(liveSessions()).toEqual([])
    // Nothing of the cancelled login is left to complete.
    await auth.x2AuthVerify(sim.totp(SECRET))
    expect(auth.isLoggedIn).toBe(false)
  })
})

describe('resuming a session', () => {
  it('answers false at once without a stored user name', async () => {
    const loading: boolean[] = []
    auth.$subscribe(() => loading.push(auth.loading))
    await expect(auth.tryResumeSession()).resolves.toBe(false)
    expect(loading).toEqual([])
    expect(sim.log).toEqual([])
  })

  it('takes a living session up again and closes the standard folders in order', async () => {
    sim.addUser({ userName: 'anna', password: 'pw', realName: 'Anna Berg', prefs: { SentBox: 'Gesendet' } })
    await auth.login(sim.url, 'anna', 'pw')
    setActivePinia(createPinia())
    const reloaded = useAuthStore()
    await expect(reloaded.tryResumeSession()).resolves.toBe(true)
    expect([reloaded.isLoggedIn, reloaded.userName, reloaded.realName, reloaded.serverUrl]).toEqual([true, 'anna', 'anna', sim.url])
    expect(liveSessions()[0]!.closedFolders).toEqual(['INBOX-MM-1', 'Drafts-MM-1', 'Gesendet-MM-1', 'Trash-MM-1', 'Junk-MM-1'])
    auth = reloaded
  })

  it('answers false for a session the server ended', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    await auth.login(sim.url, 'anna', 'pw')
    sim.endSession(liveSessions()[0]!.urlID)
    setActivePinia(createPinia())
    const reloaded = useAuthStore()
    await expect(reloaded.tryResumeSession()).resolves.toBe(false)
    expect([reloaded.session, reloaded.loading, reloaded.error]).toEqual([null, false, null])
  })
})

describe('logging out', () => {
  it('completes without any client', async () => {
    await expect(auth.logout()).resolves.toBeUndefined()
  })

  it('runs every reset even when one fails, and forgets the server in a browser', async () => {
    sim.addUser({ userName: 'anna', password: 'pw' })
    const ran: string[] = []
    registerReset('failing-module', () => {
      ran.push('failing')
      throw new Error('broken')
    })
    registerReset('later-module', () => ran.push('later'))
    await auth.login(sim.url, 'anna', 'pw')
    await auth.logout()
    expect(ran).toEqual(['failing', 'later'])
    expect([auth.session, auth.signingOut]).toEqual([null, false])
    expect(localStorage.getItem('tarnel_server')).toBeNull()
    expect(liveSessions()).toEqual([])
    registerReset('failing-module', () => {})
  })

  it.each([
    ['persistent', []],
    ['session', ['delete_credential']],
  ])('in the desktop program in mode "%s" keeps the server and deletes the keyring entry only if asked', async (mode, expected) => {
    const invoke = installNativeBridge({ store_credential: () => null, delete_credential: () => null })
    localStorage.setItem('tervalo-pw-mode', mode)
    sim.addUser({ userName: 'anna', password: 'pw' })
    await auth.login(sim.url, 'anna', 'pw')
    invoke.mockClear()
    await auth.logout()
    expect(invoke.mock.calls.map(([cmd]) => cmd)).toEqual(expected)
    expect(localStorage.getItem('tarnel_server')).toBe(sim.url)
    expect(getRememberedPassword()).toBeNull()
  })
})

describe('the default server', () => {
  it('prefers the page configuration, then the last login, then the page origin', () => {
    expect(getDefaultServerUrl()).toBe(sim.url)
    localStorage.setItem('tarnel_server', 'https://last.example.test')
    expect(getDefaultServerUrl()).toBe('https://last.example.test')
    window.TERVALO_CONFIG = { serverUrl: 'https://configured.example.test' }
    expect(getDefaultServerUrl()).toBe('https://configured.example.test')
  })

  it('offers no server in the desktop program until one was used, the page origin being its own', () => {
    installNativeBridge()
    expect(getDefaultServerUrl()).toBe('')
    localStorage.setItem('tarnel_server', 'https://last.example.test')
    expect(getDefaultServerUrl()).toBe('https://last.example.test')
  })
})
