// The signed-in layout against the simulated server.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { beforeAll, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { $t } from '../../i18n'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { SIM_WAIT } from '../../testing/simulator'
import MainLayout from './MainLayout.vue'

const { sim, signIn, requests } = useSignedInSimulator()

function mountLayout() {
  const Blank = defineComponent({ render: () => null })
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: Blank }] })
  return mount(MainLayout, { global: { plugins: [createPinia(), router], mocks: { $t } } })
}

describe('MainLayout', () => {
  // A desktop window: below 1200 px the sidebar shows only its icons.
  beforeAll(() =>
    (window as unknown as { happyDOM: { setViewport(size: { width: number; height: number }): void } }).happyDOM.setViewport({
      width: 1920,
      height: 1080,
    }),
  )

  it('creates the missing standard mailboxes when it mounts, and still shows when that fails', async () => {
    await signIn({ mailboxes: { Drafts: [], 'Sent Items': [], Trash: [], Calendar: { mailboxClass: 'IPF.Appointment' } } })
    const layout = mountLayout()
    await vi.waitFor(() => expect(sim.mailbox(USER, 'Tasks')?.mailboxClass).toBe('IPF.Task'), SIM_WAIT)
    expect(sim.mailbox(USER, 'Notes')?.mailboxClass).toBe('IPF.StickyNote')
    layout.unmount()

    sim.configure({ requestFaults: [{ request: 'mailboxList', errorText: 'Server busy' }] })
    const failed = mountLayout()
    await flushPromises()
    expect(failed.find('[data-layout="MainLayout"]').exists()).toBe(true)
    failed.unmount()
  })

  it('lists the mailboxes once the missing standard mailboxes exist', async () => {
    await signIn({ mailboxes: { INBOX: [], Projects: [] } })
    const layout = mountLayout()
    await vi.waitFor(() => expect(requests().some((request) => request.startsWith('<mailboxList filter="%/%/*"'))).toBe(true), SIM_WAIT)
    const sent = requests()
    const lastCreate = sent.map((request) => request.startsWith('<mailboxCreate')).lastIndexOf(true)
    expect(lastCreate).toBeGreaterThan(0)
    expect(sent.findIndex((request) => request.startsWith('<mailboxList filter="%/%"'))).toBeGreaterThan(lastCreate)
    layout.unmount()
  })

  it("starts messaging and the user's presence when it mounts, and sets a presence from the menu", async () => {
    await signIn({ im: { roster: [{ jid: 'bob@example.test', name: 'Bob' }] } })
    const layout = mountLayout()
    await vi.waitFor(() => expect(requests().some((request) => request.startsWith('<rosterList'))).toBe(true), SIM_WAIT)
    expect(requests().some((request) => request.startsWith('<signalBind'))).toBe(true)
    await vi.waitFor(() => expect(layout.find('[data-presence-name]').text()).toBe('Online'), SIM_WAIT)
    expect(sim.im(USER)?.presence).toBe('online')

    await layout.find('[data-action="presence-menu"]').trigger('click')
    await layout.find('[data-presence="in-meeting"]').trigger('click')
    await vi.waitFor(() => expect(layout.find('[data-presence-name]').text()).toBe('In a Meeting'), SIM_WAIT)
    expect(sim.im(USER)?.presence).toBe('dnd')
    layout.unmount()
  })
})
