import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { setRememberedPassword } from '../services/core/credentials'
import { resetSessionState } from '../services/core/heartbeat'
import { registerReset } from '../services/core/resetRegistry'
import { markSessionExpired, setSessionState } from '../services/core/sessionState'
import { useAuthStore } from '../stores/auth'
import { installNativeBridge, removeNativeBridge } from '../testing/nativeBridge'
import { REDIRECT_DELAY_MS, useSessionMonitor, type SessionMonitor } from './useSessionMonitor'

const Blank = defineComponent({ render: () => null })
const Monitored = defineComponent({
  setup(_, { expose }) {
    expose(useSessionMonitor())
    return () => null
  },
})

let pinia: Pinia
let router: Router
let auth: ReturnType<typeof useAuthStore>
let wrapper: VueWrapper | null
let login: ReturnType<typeof vi.fn>
let logout: ReturnType<typeof vi.fn>
let realLogout: () => Promise<void>

async function mountMonitor(): Promise<SessionMonitor> {
  wrapper = mount(Monitored, { global: { plugins: [pinia, router] } })
  return wrapper.vm as unknown as SessionMonitor
}

function rememberDesktopLogin(): void {
  installNativeBridge({ delete_credential: () => null })
  localStorage.setItem('tervalo-desktop-credentials', JSON.stringify({ server: 'https://mail.example.test', username: 'anna' }))
  setRememberedPassword('pw')
}

beforeEach(async () => {
  vi.useFakeTimers()
  localStorage.clear()
  setSessionState('active', 'signed in')
  pinia = createPinia()
  setActivePinia(pinia)
  router = createRouter({
    history: createMemoryHistory(),
    routes: ['/', '/calendar', '/login'].map((path) => ({ path, name: path === '/login' ? 'login' : path, component: Blank })),
  })
  await router.push('/calendar')
  auth = useAuthStore()
  auth.session = { urlID: 's1', userName: 'anna', x2authRequired: false, changePasswordRequired: false }
  login = vi.fn(async () => false)
  logout = vi.fn(async () => {})
  realLogout = auth.logout
  auth.login = login as unknown as typeof auth.login
  auth.logout = logout as unknown as typeof auth.logout
  wrapper = null
})

afterEach(async () => {
  wrapper?.unmount()
  // Lets a redirect that a test left pending run out before the next test.
  await vi.runAllTimersAsync()
  vi.useRealTimers()
  removeNativeBridge()
  setRememberedPassword(null)
})

describe('the session monitor', () => {
  it('shows the reason and, without remembered credentials, goes to the login view after 2000 ms', async () => {
    const monitor = await mountMonitor()
    markSessionExpired('Session expired (async poll HTTP 404)')
    expect([monitor.showSessionLostDialog, monitor.sessionLostReason, monitor.sessionState, monitor.isActive]).toEqual([
      true,
      'Session expired (async poll HTTP 404)',
      'expired',
      false,
    ])
    monitor.dismissSessionLostDialog()
    expect(monitor.showSessionLostDialog).toBe(false)
    await vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS - 1)
    expect(router.currentRoute.value.path).toBe('/calendar')
    await vi.advanceTimersByTimeAsync(1)
    expect(logout).toHaveBeenCalledTimes(1)
    expect(router.currentRoute.value.path).toBe('/login')
    expect(login).not.toHaveBeenCalled()
  })

  it('answers several losses in a row with one redirect, renewing the reason', async () => {
    const monitor = await mountMonitor()
    markSessionExpired('first')
    setSessionState('disconnected', '3 consecutive failures')
    expect(monitor.sessionLostReason).toBe('3 consecutive failures')
    await vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS)
    expect(logout).toHaveBeenCalledTimes(1)
  })

  it('still redirects after the layout that saw the loss is gone', async () => {
    await mountMonitor()
    markSessionExpired()
    wrapper!.unmount()
    wrapper = null
    await vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS)
    expect(router.currentRoute.value.path).toBe('/login')
  })

  it('leaves a session begun before the redirect fires alone', async () => {
    await mountMonitor()
    markSessionExpired()
    auth.sessionGeneration += 1
    await vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS)
    expect(logout).not.toHaveBeenCalled()
    expect(router.currentRoute.value.path).toBe('/calendar')
  })

  it('logs in again silently with the remembered desktop login and stays on the route', async () => {
    rememberDesktopLogin()
    login.mockResolvedValue(true)
    const monitor = await mountMonitor()
    markSessionExpired('Connection lost (5 consecutive network failures)')
    expect(monitor.showSessionLostDialog).toBe(true)
    await flushPromises()
    expect(login).toHaveBeenCalledWith('https://mail.example.test', 'anna', 'pw')
    expect(monitor.showSessionLostDialog).toBe(false)
    await vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS)
    expect(logout).not.toHaveBeenCalled()
    expect(router.currentRoute.value.path).toBe('/calendar')
  })

  it('sends a silent login that meets a second factor to the login view', async () => {
    rememberDesktopLogin()
    login.mockImplementation(async () => {
      auth.x2authRequired = true
      return true
    })
    await mountMonitor()
    markSessionExpired()
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe('/login?redirect=/calendar')
    expect(logout).not.toHaveBeenCalled()
  })

  it('falls back to the redirect when the silent login fails', async () => {
    rememberDesktopLogin()
    await mountMonitor()
    markSessionExpired()
    await flushPromises()
    expect(login).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS)
    expect(router.currentRoute.value.path).toBe('/login')
  })

  it('takes a sign-out the user asked for as no loss', async () => {
    rememberDesktopLogin()
    registerReset('session', resetSessionState)
    const monitor = await mountMonitor()
    // The store's own logout, which ends in the state "disconnected" through the resets.
    await realLogout()
    expect(monitor.sessionState).toBe('disconnected')
    expect(monitor.showSessionLostDialog).toBe(false)
    await vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS)
    expect(login).not.toHaveBeenCalled()
    expect(router.currentRoute.value.path).toBe('/calendar')
  })

  it('answers whether the session is active after checking it now', async () => {
    const monitor = await mountMonitor()
    const tarnel = await import('../services/core/tarnel')
    const client = tarnel.initTARNELClient({ baseUrl: 'https://mail.example.test' })
    client.request = vi.fn(async () => ({ id: 'req_1', data: [] })) as never
    setSessionState('error', 'Heartbeat failed (attempt 1/3)')
    await expect(monitor.verifySession()).resolves.toBe(true)
    expect(monitor.sessionState).toBe('active')
  })
})
