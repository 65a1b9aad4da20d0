// The buddy request prompt against the simulated server.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { describe, expect, it, vi } from 'vitest'
import { $t } from '../../i18n'
import { initI18n } from '../../i18n/setup'
import { useImStore } from '../../stores/im'
import { signInPeer } from '../../testing/imPeer'
import { SIM_WAIT } from '../../testing/simulator'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import BuddyRequestPrompt from './BuddyRequestPrompt.vue'

const { sim, signIn } = useSignedInSimulator()
initI18n()

describe('BuddyRequestPrompt', () => {
  it('shows the first waiting request as text, with the count behind it, and answers it', async () => {
    const pinia = createPinia()
    setActivePinia(pinia)
    await signIn({ im: { pending: ['<b>eve</b>@example.test', 'carl@example.test', 'dora@example.test'] } })
    for (const userName of ['<b>eve</b>@example.test', 'carl@example.test']) await signInPeer(sim, userName, {})
    const im = useImStore()
    await im.initialize()
    const prompt = mount(BuddyRequestPrompt, { global: { plugins: [pinia], mocks: { $t }, stubs: { teleport: true } } })

    expect(prompt.find('[data-buddy-request-text]').text()).toBe('<b>eve</b> wants to add you as a buddy.')
    expect(prompt.find('[data-buddy-request-text] b').exists()).toBe(false)
    expect(prompt.text()).toContain('<b>eve</b>@example.test')
    expect(prompt.find('[data-buddy-more]').text()).toBe('2 more requests pending')

    await prompt.find('[data-action="accept-buddy"]').trigger('click')
    await vi.waitFor(
      () => expect(sim.im(USER)?.roster.map((entry) => [entry.jid, entry.subscription])).toEqual([['<b>eve</b>@example.test', 'both']]),
      SIM_WAIT,
    )
    expect(prompt.text()).toContain('carl wants to add you')
    expect(prompt.find('[data-buddy-more]').text()).toBe('1 more request pending')

    await prompt.find('[data-action="decline-buddy"]').trigger('click')
    await vi.waitFor(() => expect(sim.im(USER)?.pending).toEqual(['dora@example.test']), SIM_WAIT)

    sim.configure({ requestFaults: [{ request: 'rosterSet', errorText: 'Roster is full' }] })
    const alert = vi.fn()
    vi.stubGlobal('alert', alert)
    await prompt.find('[data-action="accept-buddy"]').trigger('click')
    await vi.waitFor(() => expect(alert).toHaveBeenCalledWith('Roster is full'), SIM_WAIT)
    await flushPromises()
    expect(prompt.find('[data-buddy-request]').exists()).toBe(false)
    prompt.unmount()
    vi.unstubAllGlobals()
  })

  it("hides a closed request for the page's life, while it stays pending, and shows the next one only once it is first", async () => {
    const pinia = createPinia()
    setActivePinia(pinia)
    await signIn({ im: { pending: ['carl@example.test', 'dora@example.test'] } })
    const im = useImStore()
    await im.initialize()
    const prompt = mount(BuddyRequestPrompt, { global: { plugins: [pinia], mocks: { $t }, stubs: { teleport: true } } })
    await prompt.find('[data-action="dismiss-buddy"]').trigger('click')
    expect(prompt.find('[data-buddy-request]').exists()).toBe(false)
    expect(im.subscriptionRequests.map((request) => request.jid)).toEqual(['carl@example.test', 'dora@example.test'])
    im.subscriptionRequests.shift()
    await flushPromises()
    expect(prompt.find('[data-buddy-request-text]').text()).toBe('dora wants to add you as a buddy.')
    prompt.unmount()
    vi.unstubAllGlobals()
  })
})
