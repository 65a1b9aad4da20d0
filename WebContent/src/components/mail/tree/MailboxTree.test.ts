// The mailbox tree and its actions against the simulated server.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { useFavoriteMailboxes } from '../../../composables/useFavoriteMailboxes'
import { $t } from '../../../i18n'
import { initI18n } from '../../../i18n/setup'
import { useMailStore } from '../../../stores/mail'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { SIM_WAIT } from '../../../testing/simulator'
import MailboxTree from './MailboxTree.vue'

const { sim, signIn, requests } = useSignedInSimulator()

const sent = (name: string) => requests().filter((request) => request.startsWith('<' + name + ' ') || request.startsWith('<' + name + '/>'))

let alerts: string[]
beforeAll(initI18n)
beforeEach(() => {
  setActivePinia(createPinia())
  alerts = []
  window.alert = (text?: unknown) => void alerts.push(String(text))
})
afterEach(() => {
  document.body.replaceChildren()
})

async function mountTree(mailboxes: Record<string, unknown>, spec: Record<string, unknown> = {}) {
  await signIn({ mailboxes, ...spec })
  const mail = useMailStore()
  await mail.loadMailboxes()
  const tree = mount(MailboxTree, { attachTo: document.body, global: { mocks: { $t } } })
  await vi.waitFor(() => expect(useFavoriteMailboxes().loaded.value).toBe(true), SIM_WAIT)
  await flushPromises()
  sim.clearLog()
  return { tree, mail }
}

const row = (path: string) =>
  [...document.querySelectorAll<HTMLElement>('[data-component=MailboxTree] [data-section=folders] [data-mailbox]')].find(
    (element) => element.dataset.mailbox === path,
  ) ?? null

async function click(element: Element | null): Promise<void> {
  expect(element).not.toBeNull()
  ;(element as HTMLElement).click()
  await flushPromises()
}

async function type(text: string): Promise<void> {
  const field = document.querySelector<HTMLInputElement>('[role=dialog] input:not([type=checkbox])')!
  field.value = text
  field.dispatchEvent(new Event('input'))
  field.form!.dispatchEvent(new Event('submit', { cancelable: true }))
  await flushPromises()
}

async function openMenu(path: string): Promise<void> {
  row(path)!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 20, clientY: 20 }))
  await flushPromises()
}

describe('the mailbox tree', () => {
  it('expands level after level, however deep, and opens the deepest mailbox', async () => {
    const { mail } = await mountTree({ INBOX: [], A: [], 'A/B': [], 'A/B/C': [], 'A/B/C/D': [], 'A/B/C/D/E': [{ subject: 'deep' }] })
    for (const path of ['A', 'A/B', 'A/B/C', 'A/B/C/D']) await click(row(path)!.querySelector('[data-action=toggle]'))
    await click(row('A/B/C/D/E'))
    await vi.waitFor(() => expect(mail.emails.map((entry) => entry.subject)).toEqual(['deep']), SIM_WAIT)
    expect(mail.currentFolder).toBe('A/B/C/D/E')
    expect(row('A/B/C/D/E')!.closest('[role=treeitem]')!.getAttribute('aria-selected')).toBe('true')
  })

  it.each([
    ['', 'Please enter a folder name.'],
    ['Projects/2024', 'A folder name cannot contain "/".'],
    ['..', '"." and ".." cannot be used as folder names.'],
  ])('refuses the new folder name %j with a text and sends nothing', async (name, text) => {
    await mountTree({ INBOX: [] })
    await click(document.querySelector('[data-action=new-folder]'))
    await type(name)
    expect(document.querySelector('[role=dialog] [role=alert]')!.textContent).toBe(text)
    expect(sent('mailboxCreate')).toEqual([])
  })

  it('creates an encrypted subfolder, escaped on the wire, and shows its parent expanded', async () => {
    const { mail } = await mountTree({ INBOX: [], Projects: [] }, { status: { encryptedMailboxesAllowed: true } })
    await openMenu('Projects')
    await click(document.querySelector('[data-menu=mailbox] [data-action=newSubfolder]'))
    expect(document.querySelector('[role=dialog]')!.textContent).toContain('Creating subfolder in: Projects')
    const box = await vi.waitFor(() => {
      const found = document.querySelector<HTMLInputElement>('[role=dialog] input[type=checkbox]')
      expect(found).not.toBeNull()
      return found!
    }, SIM_WAIT)
    box.checked = true
    box.dispatchEvent(new Event('change'))
    await type('R&D <"Q1">')

    await vi.waitFor(() => expect(document.querySelector('[role=dialog]')).toBeNull(), SIM_WAIT)
    expect(sent('mailboxCreate')).toEqual(['<mailboxCreate mailbox="Projects/R&amp;D &lt;&quot;Q1&quot;&gt;.embox"/>'])
    expect(sim.mailbox(USER, 'Projects/R&D <"Q1">.embox')).toBeDefined()
    expect(row('Projects/R&D <"Q1">.embox')).not.toBeNull()
    expect(mail.mailboxes.map((node) => node.path)).toContain('Projects')
  })

  it('renames a mailbox on its level, keeps it a favourite, and follows it when it is open', async () => {
    const { mail } = await mountTree({ INBOX: [], Projects: [], 'Projects/2024': [{ subject: 'plan' }] })
    await useFavoriteMailboxes().addFavorite('Projects/2024')
    await mail.loadEmails('Projects/2024')
    await click(row('Projects')!.querySelector('[data-action=toggle]'))
    await openMenu('Projects/2024')
    await click(document.querySelector('[data-menu=mailbox] [data-action=rename]'))
    await type('Archive')

    await vi.waitFor(() => expect(document.querySelector('[role=dialog]')).toBeNull(), SIM_WAIT)
    expect(sent('mailboxRename')).toEqual(['<mailboxRename mailbox="Projects/2024" newMailbox="Projects/Archive"/>'])
    await vi.waitFor(() => expect(mail.currentFolder).toBe('Projects/Archive'), SIM_WAIT)
    expect(useFavoriteMailboxes().favorites.value).toEqual(['Projects/Archive'])
    expect(document.querySelector('[data-section=favorites] [data-mailbox="Projects/Archive"]')).not.toBeNull()
  })

  it('tells a refused delete with its text and leaves the tree as it was', async () => {
    await mountTree({ INBOX: [], Old: [], 'Old/Sub': [] })
    sim.configure({ requestFaults: [{ request: 'mailboxRemove', errorText: 'Mailbox is locked' }] })
    await openMenu('Old')
    await click(document.querySelector('[data-menu=mailbox] [data-action=delete]'))
    expect(document.querySelector('[role=dialog]')!.textContent).toContain('This will also delete all subfolders.')
    await click([...document.querySelectorAll('[role=dialog] button')].find((button) => button.textContent!.trim() === 'Delete')!)

    await vi.waitFor(() => expect(alerts).toEqual(['Failed to delete folder']), SIM_WAIT)
    expect(sent('mailboxRemove')).toEqual(['<mailboxRemove mailbox="Old" withChildren="yes"/>'])
    expect(sent('mailboxList')).toEqual([])
    expect(row('Old')).not.toBeNull()
  })

  it('shows only the favourites that name a mailbox of the tree, in the order they were added', async () => {
    await mountTree({ INBOX: [], Work: [], Home: [] })
    const favorites = useFavoriteMailboxes()
    await favorites.addFavorite('Work')
    await favorites.addFavorite('Gone')
    await favorites.addFavorite('INBOX')
    await favorites.addFavorite('Work')
    await flushPromises()
    const shown = [...document.querySelectorAll('[data-section=favorites] [data-mailbox]')].map((element) => element.getAttribute('data-mailbox'))
    expect(shown).toEqual(['Work', 'INBOX'])
    expect(favorites.favorites.value).toEqual(['Work', 'Gone', 'INBOX'])

    await favorites.clearFavorites()
    await flushPromises()
    expect(document.querySelector('[data-section=favorites]')).toBeNull()
  })
})
