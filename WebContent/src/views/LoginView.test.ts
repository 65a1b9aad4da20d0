import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createRouter, createWebHashHistory, type Router } from 'vue-router'
import { $t } from '../i18n'
import { initI18n } from '../i18n/setup'
import { setRememberedPassword } from '../services/core/credentials'
import { useAuthStore } from '../stores/auth'
import { installNativeBridge, removeNativeBridge } from '../testing/nativeBridge'
import { pointPageAt } from '../testing/simulator'
import LoginView from './LoginView.vue'

const Blank = defineComponent({ render: () => null })
let pinia: Pinia
let router: Router
let auth: ReturnType<typeof useAuthStore>
let login: ReturnType<typeof vi.fn>

beforeAll(() => initI18n())

beforeEach(() => {
  pointPageAt('http://app.example.test')
  localStorage.clear()
  sessionStorage.clear()
  setRememberedPassword(null)
  pinia = createPinia()
  setActivePinia(pinia)
  auth = useAuthStore()
  login = vi.fn(async () => true)
  auth.login = login as unknown as typeof auth.login
  auth.tryResumeSession = vi.fn(async () => false) as unknown as typeof auth.tryResumeSession
  router = createRouter({
    history: createWebHashHistory(),
    routes: [
      { path: '/login', name: 'login', component: LoginView },
      { path: '/', name: 'mail', component: Blank },
      { path: '/calendar', component: Blank },
    ],
  })
})

afterEach(() => {
  removeNativeBridge()
})

async function open(hash = '#/login') {
  window.location.hash = hash
  await router.push(hash.slice(1))
  const wrapper = mount(LoginView, { global: { plugins: [pinia, router], mocks: { $t } } })
  await flushPromises()
  return wrapper
}

const field = (wrapper: Awaited<ReturnType<typeof open>>, id: string) => (wrapper.get(id).element as HTMLInputElement).value

describe('the login view', () => {
  it('goes straight to the requested view when a stored session resumes', async () => {
    auth.tryResumeSession = vi.fn(async () => true) as unknown as typeof auth.tryResumeSession
    await open('#/login?redirect=/calendar')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/calendar')
  })

  it('submits the credentials handed over by the sign-up page, once', async () => {
    sessionStorage.setItem('tervalo-signup-user', 'anna')
    sessionStorage.setItem('tervalo-signup-pass', 'pw')
    await open()
    expect(login).toHaveBeenCalledWith('http://app.example.test', 'anna', 'pw')
    expect([sessionStorage.getItem('tervalo-signup-user'), sessionStorage.getItem('tervalo-signup-pass')]).toEqual([null, null])
    expect(router.currentRoute.value.path).toBe('/')
  })

  it('leaves a lone sign-up key alone', async () => {
    sessionStorage.setItem('tervalo-signup-user', 'anna')
    const wrapper = await open()
    expect(login).not.toHaveBeenCalled()
    expect(sessionStorage.getItem('tervalo-signup-user')).toBe('anna')
    expect(field(wrapper, '#login-username')).toBe('')
  })

  it('offers no server field, password storage or saved login in a browser', async () => {
    localStorage.setItem('tervalo-desktop-credentials', '{"server":"https://saved.example.test","username":"anna"}')
    const wrapper = await open()
    expect(wrapper.find('#login-server').exists()).toBe(false)
    expect(wrapper.find('input[name=pw-mode]').exists()).toBe(false)
    expect(field(wrapper, '#login-username')).toBe('')
    expect(wrapper.text()).toContain($t('login.forgotPassword'))
  })

  it('shows the second-factor panel instead of going on when the server asks for one', async () => {
    login.mockImplementation(async () => {
      auth.x2authRequired = true
      auth.x2authStep = 'select'
      return true
    })
    const wrapper = await open('#/login?redirect=/calendar')
    await wrapper.get('#login-username').setValue('anna')
    await wrapper.get('#login-password').setValue('pw')
    await wrapper.get('[data-panel=login]').trigger('submit')
    await flushPromises()
    expect(wrapper.find('[data-panel=second-factor]').attributes('data-step')).toBe('select')
    expect(router.currentRoute.value.path).toBe('/login')
  })
})

describe('the login view in the desktop program', () => {
  beforeEach(() => {
    installNativeBridge({ delete_credential: () => null })
    localStorage.setItem('tervalo-desktop-credentials', '{"server":"https://saved.example.test","username":"anna"}')
  })

  it.each([
    ['session', 'pw', ''],
    ['persistent', 'pw', 'pw'],
    ['persistent', null, ''],
  ])('fills the saved login, in mode "%s" with remembered %j the password %j', async (mode, remembered, expected) => {
    localStorage.setItem('tervalo-pw-mode', mode)
    setRememberedPassword(remembered)
    const wrapper = await open()
    expect([field(wrapper, '#login-server'), field(wrapper, '#login-username'), field(wrapper, '#login-password')]).toEqual([
      'https://saved.example.test',
      'anna',
      expected,
    ])
    expect((wrapper.get(`input[name=pw-mode][value=${mode}]`).element as HTMLInputElement).checked).toBe(true)
  })

  it('takes server and user from the address the other scheme built, instead of the saved login', async () => {
    const wrapper = await open('#/login?server=https%3A%2F%2Fhanded.example.test%2Fmail&user=bert%40example.test')
    await flushPromises()
    expect([field(wrapper, '#login-server'), field(wrapper, '#login-username')]).toEqual(['https://handed.example.test/mail', 'bert@example.test'])
    expect(localStorage.getItem('tarnel_server')).toBe('https://handed.example.test/mail')
    expect(window.location.hash).toBe('#/login')
  })

  it("keeps the route guard's redirect and still fills the saved login", async () => {
    const wrapper = await open('#/login?redirect=/calendar')
    expect(field(wrapper, '#login-username')).toBe('anna')
    expect(router.currentRoute.value.query.redirect).toBe('/calendar')
  })

  it('offers an empty server field with a sample address when no server was used before', async () => {
    localStorage.clear()
    pinia = createPinia()
    setActivePinia(pinia)
    auth = useAuthStore()
    auth.tryResumeSession = vi.fn(async () => false) as unknown as typeof auth.tryResumeSession
    const wrapper = await open()
    expect(field(wrapper, '#login-server')).toBe('')
    expect(wrapper.get('#login-server').attributes('placeholder')).toBe($t('login.serverPlaceholder'))
  })

  it.each([
    ['goes on once the password is kept', null, '/calendar'],
    ['says so and waits for the user when the password cannot be kept', "Couldn't access platform secure storage: no Secret Service", '/login'],
  ])('after a login it %s', async (_, refusal, route) => {
    auth.passwordKept = vi.fn(async () => refusal) as unknown as typeof auth.passwordKept
    const wrapper = await open('#/login?redirect=/calendar')
    await wrapper.get('[data-panel=login]').trigger('submit')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe(route)
    if (!refusal) return
    expect(wrapper.get('[role=alert]').text()).toBe(`The password could not be kept: ${refusal}`)
    await wrapper.get('[data-panel=password-not-kept] button').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/calendar')
  })

  it('stores the chosen password mode at once', async () => {
    const wrapper = await open()
    await wrapper.get('input[name=pw-mode][value=persistent]').trigger('change')
    expect(localStorage.getItem('tervalo-pw-mode')).toBe('persistent')
  })

  it('blocks the login from a page loaded over HTTPS to a plain HTTP server', async () => {
    pointPageAt('https://app.example.test')
    localStorage.setItem('tervalo-desktop-credentials', '{"server":"http://plain.example.test","username":"anna"}')
    const wrapper = await open()
    expect(wrapper.text()).toContain($t('login.httpDetected'))
    expect(wrapper.get('[data-panel=login] button[type=submit]').attributes('disabled')).toBeDefined()
    await wrapper.get('#login-server').setValue('https://secure.example.test')
    expect(wrapper.text()).not.toContain($t('login.httpDetected'))
    expect(wrapper.get('[data-panel=login] button[type=submit]').attributes('disabled')).toBeUndefined()
  })
})
