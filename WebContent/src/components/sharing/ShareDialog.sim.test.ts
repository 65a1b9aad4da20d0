// Sharing a mailbox with its subfolders against the simulated server, where one subfolder refuses.
import { flushPromises, mount } from '@vue/test-utils'
import { beforeAll, describe, expect, it } from 'vitest'
import { $t } from '../../i18n'
import { initI18n } from '../../i18n/setup'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import ShareDialog from './ShareDialog.vue'

const { sim, signIn } = useSignedInSimulator()
const BOB = 'bob@example.test'

beforeAll(() => initI18n())

async function until(check: () => boolean): Promise<void> {
  for (let tries = 0; !check() && tries < 200; tries++) await new Promise((done) => setTimeout(done, 25))
  await flushPromises()
}

describe('sharing a mailbox with its subfolders', () => {
  it('names the subfolders that refused the share, goes on with the rest, and keeps the share itself', async () => {
    await signIn({ mailboxes: { INBOX: [], Team: [], 'Team/A': [], 'Team/B': [], 'Team/C': [] } })
    sim.configure({ requestFaults: [{ request: 'mailboxACLUpdate', attrs: { mailbox: 'Team/B' }, errorText: 'Quota of shares reached' }] })
    const wrapper = mount(ShareDialog, {
      props: { show: true, mailbox: 'Team', itemName: 'Team' },
      global: { mocks: { $t } },
      attachTo: document.body,
    })
    await until(() => document.body.textContent?.includes('Not shared with anyone') ?? false)

    const checkbox = [...document.querySelectorAll<HTMLInputElement>('input[type=checkbox]')].find((box) =>
      box.parentElement?.textContent?.includes('Include subfolders'),
    )!
    checkbox.click()
    const field = document.querySelector<HTMLInputElement>('[data-email-autocomplete] input')!
    field.value = BOB
    field.dispatchEvent(new Event('input'))
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    await until(() => document.querySelector(`[data-share="${BOB}"]`) !== null && document.querySelector('[role=alert]') !== null)

    expect(document.querySelector('[role=alert]')?.textContent?.trim()).toBe('Shared, but not with these subfolders: Team/B')
    expect(sim.mailboxAcl(USER, 'Team')).toMatchObject({ [BOB]: 'lrs' })
    expect(sim.mailboxAcl(USER, 'Team/A')).toMatchObject({ [BOB]: 'lrs' })
    expect(sim.mailboxAcl(USER, 'Team/B')).not.toHaveProperty(BOB)
    expect(sim.mailboxAcl(USER, 'Team/C')).toMatchObject({ [BOB]: 'lrs' })
    wrapper.unmount()
  })
})
