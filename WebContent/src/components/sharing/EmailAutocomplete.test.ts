// The sharing dialogs' address field as a user types and picks, with a stand-in address book.
import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { $t } from '../../i18n'
import { initI18n } from '../../i18n/setup'
import EmailAutocomplete from './EmailAutocomplete.vue'

const found = [
  { name: 'Anna Berg', email: 'anna@example.test', source: 'contact', sourceIcon: '' },
  { name: '', email: 'andy@example.test', source: 'recent', sourceIcon: '' },
  { name: 'Team A', email: '', source: 'group', sourceIcon: '', isGroup: true },
]

vi.mock('../../services/contacts', () => ({
  loadAutocompleteData: vi.fn(async () => undefined),
  searchRecipients: vi.fn(async () => found),
}))

beforeAll(() => initI18n())
beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

async function typed(text: string) {
  const wrapper = mount(EmailAutocomplete, { global: { mocks: { $t } }, attachTo: document.body })
  const input = wrapper.find('input')
  await input.setValue(text)
  await vi.advanceTimersByTimeAsync(150)
  await flushPromises()
  return { wrapper, input }
}

const picked = (wrapper: Awaited<ReturnType<typeof typed>>['wrapper']) => wrapper.emitted('select')?.map(([address]) => address)

describe('the sharing address field', () => {
  it('suggests addresses only (no group without one), and Enter with nothing highlighted takes the typed text', async () => {
    const { wrapper, input } = await typed('  an  ')
    expect(wrapper.findAll('[role=option]').map((option) => option.attributes('data-suggestion'))).toEqual(['anna@example.test', 'andy@example.test'])
    await input.trigger('keydown', { key: 'Enter' })
    expect(picked(wrapper)).toEqual(['an'])
    expect((input.element as HTMLInputElement).value).toBe('')
    expect(wrapper.find('[role=listbox]').exists()).toBe(false)
    wrapper.unmount()
  })

  it('moves the highlight within the list and picks the highlighted address', async () => {
    const { wrapper, input } = await typed('an')
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp']) await input.trigger('keydown', { key })
    expect(wrapper.find('[aria-selected=true]').attributes('data-suggestion')).toBe('anna@example.test')
    await input.trigger('keydown', { key: 'Enter' })
    expect(picked(wrapper)).toEqual(['anna@example.test'])
    wrapper.unmount()
  })

  it('closes the list on Escape without letting the key close the dialog around it', async () => {
    const { wrapper, input } = await typed('an')
    const dialogKeys: string[] = []
    const listener = (event: KeyboardEvent) => dialogKeys.push(event.key)
    document.addEventListener('keydown', listener)
    await input.trigger('keydown', { key: 'Escape' })
    document.removeEventListener('keydown', listener)
    expect(wrapper.find('[role=listbox]').exists()).toBe(false)
    expect(dialogKeys).toEqual([])
    expect(picked(wrapper)).toBeUndefined()
    wrapper.unmount()
  })
})
