// The S/MIME certificate block against the simulated server: what a user types and
// reads, and that no password stays in a field once its request was answered.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { describe, expect, it, vi } from 'vitest'
import { $t } from '../../i18n'
import { initI18n } from '../../i18n/setup'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { SIM_WAIT } from '../../testing/simulator'
import SmimeCertificateSettings from './SmimeCertificateSettings.vue'

const { sim, signIn } = useSignedInSimulator()
initI18n()

async function mounted(spec: Record<string, unknown> = {}) {
  await signIn(spec)
  const view = mount(SmimeCertificateSettings, { global: { mocks: { $t } } })
  await flushPromises()
  return view
}

const panel = (view: VueWrapper, name: string) => view.find(`[data-panel="${name}"]`)
const passwordValues = (view: VueWrapper) => view.findAll('input[type="password"]').map((input) => (input.element as HTMLInputElement).value)

async function submit(view: VueWrapper, name: string, values: string[]): Promise<void> {
  const fields = panel(view, name).findAll('input[type="password"]')
  for (const [at, value] of values.entries()) await fields[at].setValue(value)
  await panel(view, name).trigger('submit')
  await vi.waitFor(() => expect(view.find('[aria-busy="false"]').exists()).toBe(true), SIM_WAIT)
  await flushPromises()
}

describe('SmimeCertificateSettings', () => {
  it('generates a certificate with matching passwords, then locks, unlocks and changes the storage password', async () => {
    const view = await mounted()
    expect(panel(view, 'smime-status').text()).toBe('No certificate installed')

    await submit(view, 'smime-generate', ['one', 'two'])
    expect(view.find('[role="alert"]').text()).toBe('Passwords do not match.')
    expect(sim.smimeState(USER).certificate).toBe(false)

    await submit(view, 'smime-generate', ['store', 'store'])
    expect(view.find('[role="status"]').text()).toBe('Certificate generated and private key unlocked.')
    expect(panel(view, 'smime-status').text()).toContain('Ready — private key unlocked. You can sign and decrypt emails.')
    expect(panel(view, 'smime-status').text()).toContain('EMAILADDRESS=' + USER)
    expect(sim.smimeState(USER)).toMatchObject({ certificate: true, unlocked: true })

    await view.find('[data-action="smime-lock"]').trigger('click')
    await vi.waitFor(() => expect(view.find('[role="status"]').text()).toBe('Private key locked.'), SIM_WAIT)
    expect(panel(view, 'smime-status').text()).toContain('Locked — enter your storage password below to unlock signing and decryption.')
    expect(panel(view, 'smime-change-password').text()).toContain('Private key must be unlocked first.')

    await submit(view, 'smime-unlock', ['wrong'])
    expect(view.find('[role="alert"]').text()).toBe('Failed to unlock private key. Check your password.')
    await submit(view, 'smime-unlock', ['store'])
    expect(view.find('[role="status"]').text()).toBe('Private key unlocked for this session.')

    await submit(view, 'smime-change-password', ['newer', 'newer'])
    expect(view.find('[role="status"]').text()).toBe('Storage password changed.')
    expect(sim.smimeState(USER).storagePassword).toBe('newer')
    expect(passwordValues(view).every((value) => value === '')).toBe(true)
  })

  it('imports a PFX file, and says so when its password is wrong', async () => {
    const view = await mounted()
    const pfx = Buffer.from(sim.smimePfx('ann@example.test', 'file-pw'), 'base64')
    const input = panel(view, 'smime-import').find('input[type="file"]')
    Object.defineProperty(input.element, 'files', { value: [new File([pfx], 'ann.p12', { type: 'application/x-pkcs12' })], configurable: true })
    await input.trigger('change')

    await submit(view, 'smime-import', ['not-it', 'store'])
    expect(view.find('[role="alert"]').text()).toBe('Failed to import certificate. Check the file and password.')
    expect(passwordValues(view).every((value) => value === '')).toBe(true)

    await submit(view, 'smime-import', ['file-pw', 'store'])
    expect(view.find('[role="status"]').text()).toBe('Certificate imported successfully.')
    expect(panel(view, 'smime-status').text()).toContain('ann@example.test')
    expect(panel(view, 'smime-status').text()).toContain('Locked —')
  })
})
