import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../../testing/nativeBridge'
import {
  getPasswordMode,
  getSavedLogin,
  getStoredCredentials,
  hasStoredCredentials,
  rememberCredentials,
  setPasswordMode,
  setRememberedPassword,
  type PasswordMode,
} from './credentials'

const PASSWORD = 'Kestrel-42-pass'
let invoke: ReturnType<typeof installNativeBridge>

beforeEach(() => {
  localStorage.clear()
  setRememberedPassword(null)
})

afterEach(() => {
  removeNativeBridge()
  delete window.TERVALO_DESKTOP
  delete (window as { chrome?: unknown }).chrome
})

const commands = () => invoke.mock.calls.map(([cmd, args]) => `${cmd} ${JSON.stringify(args)}`)
const storageHoldsPassword = () => Object.keys(localStorage).some((key) => (localStorage.getItem(key) ?? '').includes(PASSWORD))

describe('remembered credentials in a browser', () => {
  it('keep nothing, whatever is stored', () => {
    localStorage.setItem('tervalo-pw-mode', 'persistent')
    localStorage.setItem('tervalo-desktop-credentials', '{"server":"https://a","username":"anna"}')
    rememberCredentials('https://mail.example.test', 'anna', PASSWORD)
    setRememberedPassword(PASSWORD)
    expect(getPasswordMode()).toBe('none')
    expect([getSavedLogin(), getStoredCredentials(), hasStoredCredentials()]).toEqual([null, null, false])
    expect(localStorage.getItem('tervalo-desktop-credentials')).toBe('{"server":"https://a","username":"anna"}')
  })
})

describe('remembered credentials in the desktop program', () => {
  beforeEach(() => {
    invoke = installNativeBridge({ store_credential: () => null, delete_credential: () => null })
  })

  it('use mode "session" when none is chosen', () => {
    expect(getPasswordMode()).toBe('session')
    localStorage.setItem('tervalo-pw-mode', 'sometimes')
    expect(getPasswordMode()).toBe('session')
  })

  it.each<[PasswordMode, string[], boolean]>([
    ['session', ['delete_credential {"key":"tervalo-password"}'], true],
    ['persistent', [`store_credential {"key":"tervalo-password","value":"${PASSWORD}"}`], true],
    ['none', ['delete_credential {"key":"tervalo-password"}'], false],
  ])('in mode "%s" keep the password where the mode says, never in local storage', (mode, expected, inMemory) => {
    localStorage.setItem('tervalo-pw-mode', mode)
    localStorage.setItem('tervalo-desktop-pw', 'left over')
    rememberCredentials('https://mail.example.test', 'anna', PASSWORD)
    expect(commands()).toEqual(expected)
    expect(getSavedLogin()).toEqual({ server: 'https://mail.example.test', username: 'anna' })
    expect(getStoredCredentials()).toEqual(inMemory ? { server: 'https://mail.example.test', username: 'anna', password: PASSWORD } : null)
    expect(hasStoredCredentials()).toBe(inMemory)
    expect(storageHoldsPassword()).toBe(false)
    expect(localStorage.getItem('tervalo-desktop-pw')).toBe(mode === 'persistent' ? 'left over' : null)
  })

  it('answer no password after a reload in mode "session", but still the saved login', () => {
    rememberCredentials('https://mail.example.test', 'anna', PASSWORD)
    setRememberedPassword(null)
    expect(getStoredCredentials()).toBeNull()
    expect(getSavedLogin()).toEqual({ server: 'https://mail.example.test', username: 'anna' })
  })

  it('forget the password in memory on a switch from "session" to "persistent" until the next login', () => {
    rememberCredentials('https://mail.example.test', 'anna', PASSWORD)
    invoke.mockClear()
    setPasswordMode('persistent')
    expect(getStoredCredentials()).toBeNull()
    expect(commands()).toEqual([])
    expect(localStorage.getItem('tervalo-pw-mode')).toBe('persistent')
  })

  it('delete every kept copy on a switch to "none"', () => {
    localStorage.setItem('tervalo-desktop-pw', 'protected')
    setRememberedPassword(PASSWORD)
    setPasswordMode('none')
    expect(commands()).toEqual(['delete_credential {"key":"tervalo-password"}'])
    expect(localStorage.getItem('tervalo-desktop-pw')).toBeNull()
    expect(getStoredCredentials()).toBeNull()
  })

  it('never read the credential store themselves, and survive failing commands', async () => {
    invoke.mockRejectedValue('Secret Service unavailable')
    localStorage.setItem('tervalo-pw-mode', 'persistent')
    rememberCredentials('https://mail.example.test', 'anna', PASSWORD)
    setRememberedPassword(null)
    expect(getStoredCredentials()).toBeNull()
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledTimes(1))
  })

  it.each([
    ['is kept', null],
    ['is refused', "Couldn't access platform secure storage: the unlock prompt was dismissed"],
  ])('in mode "persistent" settle once the credential store %s, with the reason it is not kept, which is logged', async (_, refusal) => {
    invoke = installNativeBridge({
      store_credential: () => {
        if (refusal) throw refusal
        return null
      },
      js_log: () => null,
    })
    localStorage.setItem('tervalo-pw-mode', 'persistent')
    expect(await rememberCredentials('https://mail.example.test', 'anna', PASSWORD)).toBe(refusal)
    const logged = refusal ? [`js_log ${JSON.stringify({ level: 'WARN', msg: `The password could not be kept: ${refusal}` })}`] : []
    expect(commands().filter((command) => command.startsWith('js_log'))).toEqual(logged)
    expect(getStoredCredentials()?.password).toBe(PASSWORD)
  })

  it('answer null for a saved login that does not parse', () => {
    localStorage.setItem('tervalo-desktop-credentials', '{server')
    expect(getSavedLogin()).toBeNull()
    expect(getStoredCredentials()).toBeNull()
  })
})

describe('remembered credentials in the other desktop host', () => {
  const proxy = {
    ProtectData: vi.fn((text: string) => 'protected:' + btoa(text)),
    UnprotectData: vi.fn((text: string) => atob(text.replace('protected:', ''))),
  }

  beforeEach(() => {
    window.TERVALO_DESKTOP = true
    ;(window as { chrome?: unknown }).chrome = { webview: { hostObjects: { sync: { tervaloProxy: proxy } } } }
    localStorage.setItem('tervalo-pw-mode', 'persistent')
  })

  it('keep the host-protected form in mode "persistent" and read it back after a reload', () => {
    rememberCredentials('https://mail.example.test', 'anna', PASSWORD)
    expect(localStorage.getItem('tervalo-desktop-pw')).toBe('protected:' + btoa(PASSWORD))
    expect(storageHoldsPassword()).toBe(false)
    setRememberedPassword(null)
    expect(getStoredCredentials()).toEqual({ server: 'https://mail.example.test', username: 'anna', password: PASSWORD })
  })

  it('answer null when the host cannot unprotect the password', () => {
    rememberCredentials('https://mail.example.test', 'anna', PASSWORD)
    setRememberedPassword(null)
    proxy.UnprotectData.mockImplementationOnce(() => {
      throw new Error('host gone')
    })
    expect(getStoredCredentials()).toBeNull()
  })
})
