// The second-factor settings against the simulated server.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { describe, expect, it, vi } from 'vitest'
import { $t } from '../../i18n'
import { initI18n } from '../../i18n/setup'
import { useSignedInSimulator } from '../../testing/signedInSimulator'
import { SIM_WAIT } from '../../testing/simulator'
import SecondFactorSettings from './SecondFactorSettings.vue'

const { sim, signIn } = useSignedInSimulator()
initI18n()

async function mounted() {
  const pinia = createPinia()
  setActivePinia(pinia)
  const client = await signIn()
  sim.configure({ programs: ['accessrights'] })
  client.startAsyncPoll()
  const view = mount(SecondFactorSettings, { global: { plugins: [pinia], mocks: { $t } } })
  await vi.waitFor(() => expect(sim.sessions()[0]!.tasks.length).toBe(1), SIM_WAIT)
  await flushPromises()
  return view
}

describe('SecondFactorSettings', () => {
  it('sets up the second factor with the QR image and a first code, then removes it after the confirmation', async () => {
    const view = await mounted()
    expect(view.text()).toContain('Protect your account with a time-based one-time password')
    await view.find('[data-action="enforce-totp"]').trigger('click')
    expect(view.text()).toContain('Setup TOTP first before enabling enforcement.')

    await view.find('[data-action="setup-totp"]').trigger('click')
    await vi.waitFor(() => expect(view.find('[data-totp-qr]').exists()).toBe(true), SIM_WAIT)
    expect(view.find('[data-totp-qr]').attributes('src')).toMatch(/^data:image\/png;base64,iVBOR/)
    expect(view.text()).toContain('Scan this QR code with your authenticator app:')
    const secret = view.find('[data-totp-secret]').text()
    expect(view.find('[data-totp-code]').attributes('placeholder')).toBe('000000')

    await view.find('[data-totp-code]').setValue(sim.totp(secret))
    await view.find('[data-action="confirm-totp"]').trigger('click')
    expect(view.text()).toContain('TOTP has been set up successfully.')
    expect(view.find('[data-totp-secret]').exists()).toBe(false)

    const confirm = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true)
    vi.stubGlobal('confirm', confirm)
    await view.find('[data-action="remove-totp"]').trigger('click')
    expect(view.text()).toContain('TOTP is active')
    await view.find('[data-action="remove-totp"]').trigger('click')
    await vi.waitFor(() => expect(view.text()).toContain('TOTP has been removed from your account.'), SIM_WAIT)
    expect(confirm).toHaveBeenCalledWith('Are you sure you want to remove TOTP? You will no longer be able to use your authenticator app to sign in.')
    vi.unstubAllGlobals()
  })
})
