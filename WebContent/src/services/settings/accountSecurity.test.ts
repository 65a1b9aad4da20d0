// The account's password form, second factor and recovery address, against the simulated server.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { flattenMessages, registerLocale, setLocale } from '../../i18n'
import { enMessages } from '../../i18n/en'
import { useAccountSecurityStore } from '../../stores/accountSecurity'
import { confirmTotp, getTwoFactorInfo, setupTotp } from './accountSecurity'
import { getPrefs, readPrefs } from '../core/prefs'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { runBeforeWindowCloses } from '../../platform/windowClosing'

const { sim, signIn, requests } = useSignedInSimulator()
const SECRET = 'JBSWY3DPEHPK3PXP'

async function signedInStore(spec: Record<string, unknown> = {}) {
  sim.configure({ programs: ['accessrights'] })
  const client = await signIn(spec)
  // The program's answers come as events of the long poll.
  client.startAsyncPoll()
  setActivePinia(createPinia())
  return useAccountSecurityStore()
}

beforeAll(() => {
  registerLocale('en', flattenMessages(enMessages))
  setLocale('en')
})

afterEach(() => {
  vi.useRealTimers()
})

describe('a one-time code', () => {
  const NOW = Date.UTC(2026, 0, 5, 12, 0, 10)

  it.each([
    ['this step', 0, true],
    ['the step before', -30_000, true],
    ['the step after', 30_000, true],
    ['two steps back', -60_000, false],
  ])('from %s is accepted: %s', async (_, offset, accepted) => {
    await signIn()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(NOW)
    expect(confirmTotp(SECRET, sim.totp(SECRET, NOW + offset))).toBe(accepted)
  })

  it('verifies a secret written in lower case with blanks and padding like its upper-case form, and trims the code', async () => {
    await signIn()
    const code = sim.totp(SECRET)
    expect(confirmTotp('jbsw y3dp ehpk 3pxp====', ` ${code} `)).toBe(true)
    expect(confirmTotp(SECRET, '12345')).toBe(false)
  })
})

describe('setting up the second factor', () => {
  it('shows the QR image and the secret the server made, and confirming a valid code enables it', async () => {
    const store = await signedInStore()
    await store.startTotpSetup()
    expect(requests()[0]).toBe('<runScript fileName="totp"><subKey key="op">genQRCode</subKey></runScript>')
    expect(requests()[1]).toBe('<prefsRead><name>TOTP</name></prefsRead>')
    expect(store.settingUp).toBe(true)
    expect(store.setupQrDataUrl).toMatch(/^data:image\/png;base64,iVBOR/)
    store.setupQrBase64 = '"><img src=x onerror=alert(1)>'
    expect(store.setupQrDataUrl).toBe('')

    store.setupQrBase64 = 'iVBORw0K'
    store.setupCode = '000000' === sim.totp(store.setupSecret) ? '111111' : '000000'
    store.confirmTotpSetup()
    expect(store.error).toBe('Invalid code. Please try again.')
    expect(store.totpEnabled).toBe(false)

    store.setupCode = sim.totp(store.setupSecret)
    store.confirmTotpSetup()
    expect(store.success).toBe('TOTP has been set up successfully.')
    expect([store.totpEnabled, store.settingUp, store.setupSecret, store.setupCode, store.setupQrBase64]).toEqual([true, false, '', '', ''])
    expect(await getTwoFactorInfo()).toEqual({ enabled: true, type: 'totp', setupRequired: false })
  })

  it('cancelling removes the secret the server already stored', async () => {
    const store = await signedInStore()
    await store.startTotpSetup()
    await store.cancelTotpSetup()
    expect(requests().at(-1)).toBe('<prefsStore><TOTP/></prefsStore>')
    expect([store.settingUp, store.setupSecret]).toEqual([false, ''])
    expect((await getTwoFactorInfo()).enabled).toBe(false)
  })

  it('closing the desktop window mid-setup takes the secret back through an answered request', async () => {
    const store = await signedInStore()
    await runBeforeWindowCloses()
    const before = requests().length
    await store.startTotpSetup()
    await runBeforeWindowCloses()
    expect(requests().slice(before + 2)).toEqual(['<prefsStore><TOTP/></prefsStore>'])
    expect([store.settingUp, store.setupSecret]).toEqual([false, ''])
    expect((await getTwoFactorInfo()).enabled).toBe(false)
  })

  it('says the secret could not be made when the script fails', async () => {
    const store = await signedInStore()
    sim.configure({ requestFaults: [{ request: 'runScript', errorText: 'Script failed' }] })
    await store.startTotpSetup()
    expect(await setupTotp()).not.toBeNull()
    expect(store.error).toBe('Failed to generate TOTP secret.')
    expect(store.settingUp).toBe(false)
  })

  it('keeps the secret out of the cached preferences', async () => {
    await signIn({ totpSecret: SECRET, prefs: { TOTP: SECRET } })
    await readPrefs()
    expect(getPrefs().TOTP).toBeUndefined()
    expect((await getTwoFactorInfo()).enabled).toBe(true)
  })
})

describe('the login rule and removing the second factor', () => {
  it('reads the state, switches enforcement and refuses it without a second factor', async () => {
    let store = await signedInStore()
    await store.toggleEnforcement()
    expect(store.error).toBe('Setup TOTP first before enabling enforcement.')
    expect(requests()).toEqual([])

    sim.reset()
    store = await signedInStore({ totpSecret: SECRET, prefs: { TOTP: SECRET, RecoverPassword: 'me@elsewhere.test' } })
    await store.loadSecurity()
    expect([store.totpEnabled, store.totpEnforced, store.fallbackEmail]).toEqual([true, false, 'me@elsewhere.test'])
    await store.toggleEnforcement()
    expect(store.success).toBe('TOTP enforcement enabled.')
    const task = sim.sessions()[0].tasks.at(-1)!
    expect(task.param).toEqual({ sessionid: sim.sessions()[0].urlID, command: 'setX2Auth', enabled: 'YES' })
    await store.loadSecurity()
    expect(store.totpEnforced).toBe(true)
  })

  it('lifts enforcement before clearing the secret, and keeps the secret when that fails', async () => {
    const store = await signedInStore({ totpSecret: SECRET, prefs: { TOTP: SECRET } })
    await store.loadSecurity()
    await store.toggleEnforcement()
    expect(store.totpEnforced).toBe(true)
    sim.clearLog()
    sim.configure({ accessRights: { errors: { setX2Auth: 'denied' } } })
    await store.removeTotp()
    expect(store.error).toBe('Failed to change TOTP enforcement.')
    expect(requests().some((request) => request.startsWith('<prefsStore'))).toBe(false)

    sim.configure({ accessRights: {} })
    await store.removeTotp()
    expect(store.success).toBe('TOTP has been removed from your account.')
    const tasks = sim.sessions()[0].tasks
    expect(tasks.at(-1)!.param.enabled).toBe('NO')
    expect(requests().at(-1)).toBe('<prefsStore><TOTP/></prefsStore>')
    expect([store.totpEnabled, store.totpEnforced]).toEqual([false, false])
  })
})

describe('the password form', () => {
  it.each([
    [['', 'newpw', 'newpw'], 'Current password is required'],
    [['pw', '', ''], 'New password is required'],
    [['pw', 'newpw', 'newpx'], 'Passwords do not match'],
    [['pw', 'abc', 'abc'], 'Password must be at least 4 characters'],
  ])('%j is refused before any request: %s', async ([current, next, confirm], text) => {
    const store = await signedInStore()
    Object.assign(store, { currentPassword: current, newPassword: next, confirmPassword: confirm })
    await store.changePassword()
    expect(store.passwordError).toBe(text)
    expect(requests()).toEqual([])
  })

  it("changes the password and empties the form, or shows the server's text and keeps it", async () => {
    const store = await signedInStore()
    Object.assign(store, { currentPassword: 'wrong', newPassword: 'n3w pass', confirmPassword: 'n3w pass' })
    await store.changePassword()
    expect(store.passwordError).toBe('Incorrect old password')
    expect(store.newPassword).toBe('n3w pass')

    store.currentPassword = 'pw'
    await store.changePassword()
    expect(store.passwordSuccess).toBe('Password changed successfully')
    expect([store.currentPassword, store.newPassword, store.confirmPassword]).toEqual(['', '', ''])
    expect(sim.hasPassword(USER, 'n3w pass')).toBe(true)
  })
})

describe('the recovery address', () => {
  it('is saved only with the current password, which is emptied afterwards', async () => {
    const store = await signedInStore()
    store.editedFallbackEmail = 'me@elsewhere.test'
    await store.saveFallbackEmail()
    expect(store.fallbackError).toBe('Enter your current password to save the recovery email.')
    expect(requests()).toEqual([])

    store.fallbackPassword = 'wrong'
    await store.saveFallbackEmail()
    expect(store.fallbackError).toBe('Failed to save recovery email.')
    expect(store.fallbackEmail).toBe('')

    store.fallbackPassword = 'pw'
    await store.saveFallbackEmail()
    expect(requests().at(-1)).toBe('<passwordModify oldPassword="pw" recoveryEmail="me@elsewhere.test"/>')
    expect([store.fallbackSuccess, store.fallbackEmail, store.fallbackPassword]).toEqual(['Recovery email saved.', 'me@elsewhere.test', ''])
    await store.loadSecurity()
    expect(store.fallbackEmail).toBe('me@elsewhere.test')
  })
})
