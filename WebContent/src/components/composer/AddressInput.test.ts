// The recipient field as a user types and pastes into it (no server: the address book stays empty).
import { flushPromises, mount } from '@vue/test-utils'
import { beforeAll, describe, expect, it } from 'vitest'
import { $t } from '../../i18n'
import { initI18n } from '../../i18n/setup'
import { installRealEngine } from '../../testing/engine'
import AddressInput from './AddressInput.vue'

beforeAll(async () => {
  initI18n()
  await installRealEngine()
})

function mountField(modelValue: string[] = []) {
  const wrapper = mount(AddressInput, {
    props: {
      modelValue,
      label: 'To',
      fieldId: 'to' as const,
      'onUpdate:modelValue': (value: string[]) => wrapper.setProps({ modelValue: value }),
    },
    global: { mocks: { $t } },
  })
  return wrapper
}

const chips = (wrapper: ReturnType<typeof mountField>) => wrapper.findAll('[data-chip]').map((chip) => chip.attributes('data-chip'))

describe('a recipient field', () => {
  it('commits typed text with "," and ";", once whatever its letter case, and Backspace takes the last chip', async () => {
    const wrapper = mountField()
    const input = wrapper.find('input')
    for (const [text, key] of [
      ['a@example.test', ','],
      ['B <b@example.test>', ';'],
      ['A@EXAMPLE.TEST', 'Enter'],
    ]) {
      await input.setValue(text)
      await input.trigger('keydown', { key })
    }
    expect(chips(wrapper)).toEqual(['a@example.test', 'B <b@example.test>'])
    expect((input.element as HTMLInputElement).value).toBe('')
    await input.trigger('keydown', { key: 'Backspace' })
    expect(chips(wrapper)).toEqual(['a@example.test'])
  })

  it('keeps a text that is no address in the input, with a message', async () => {
    const wrapper = mountField()
    const input = wrapper.find('input')
    await input.setValue('Anna Smith')
    await input.trigger('keydown', { key: 'Enter' })
    expect(chips(wrapper)).toEqual([])
    expect((input.element as HTMLInputElement).value).toBe('Anna Smith')
    expect(wrapper.find('[role=alert]').text()).toBe('Not a valid address: Anna Smith')
  })

  it('commits each address of a pasted list and keeps the rest in the input', async () => {
    const wrapper = mountField()
    const clipboardData = { getData: () => 'a@example.test\n"Park, Zoe" <zoe@example.test>, not one' }
    await wrapper.find('input').trigger('paste', { clipboardData })
    await flushPromises()
    expect(chips(wrapper)).toEqual(['a@example.test', '"Park, Zoe" <zoe@example.test>'])
    expect((wrapper.find('input').element as HTMLInputElement).value).toBe('not one')
    expect(wrapper.find('[data-chip=\'"Park, Zoe" <zoe@example.test>\']').text()).toBe('Park, Zoe')
  })

  it('removes an address by its text without regard to case, and commits pending text for the form', async () => {
    const wrapper = mountField(['Bo <bo@example.test>', 'cy@example.test'])
    const field = wrapper.vm as unknown as { removeRecipientByEmail(email: string): void; commitPending(): boolean }
    field.removeRecipientByEmail('CY@example.test')
    await flushPromises()
    expect(chips(wrapper)).toEqual(['Bo <bo@example.test>'])
    await wrapper.find('input').setValue('dee@example.test')
    expect(field.commitPending()).toBe(true)
    await flushPromises()
    expect(chips(wrapper)).toEqual(['Bo <bo@example.test>', 'dee@example.test'])
    await wrapper.find('input').setValue('nope')
    expect(field.commitPending()).toBe(false)
  })
})
