import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { createMemoryHistory } from 'vue-router'
import { useAuthStore } from '../stores/auth'
import { createAppRouter } from '.'

beforeEach(() => setActivePinia(createPinia()))

function signIn() {
  useAuthStore().session = { urlID: 's1', userName: 'anna', x2authRequired: false, changePasswordRequired: false }
}

describe('the route guard', () => {
  it('sends a protected route to the login view with the full path to come back to', async () => {
    const router = createAppRouter(createMemoryHistory())
    await router.push('/calendar?day=2024-05-01#evening')
    expect(router.currentRoute.value.name).toBe('login')
    expect(router.currentRoute.value.query).toEqual({ redirect: '/calendar?day=2024-05-01#evening' })
  })

  it('lets a signed-in user through and sends the login view to the mail view', async () => {
    signIn()
    const router = createAppRouter(createMemoryHistory())
    await router.push('/settings')
    expect(router.currentRoute.value.name).toBe('settings')
    await router.push('/login')
    expect(router.currentRoute.value.path).toBe('/')
  })

  it('keeps a user with a pending second factor on the login view', async () => {
    signIn()
    useAuthStore().x2authRequired = true
    const router = createAppRouter(createMemoryHistory())
    await router.push('/')
    expect(router.currentRoute.value.name).toBe('login')
  })

  it('lets an unknown path through, showing no view', async () => {
    const router = createAppRouter(createMemoryHistory())
    await router.push('/nowhere')
    expect(router.currentRoute.value.matched).toEqual([])
  })
})
