import type { VueWrapper } from '@vue/test-utils'
import type { Editor } from '@tiptap/vue-3'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { initI18n } from '../../i18n/setup'
import { mountComposerEditor, settle } from '../../testing/editorHarness'

initI18n()

const wrappers: VueWrapper[] = []
afterEach(() => {
  while (wrappers.length) wrappers.pop()!.unmount()
  document.body.innerHTML = ''
})

async function mountEditor(content: string): Promise<{ wrapper: VueWrapper; editor: Editor }> {
  const mounted = await mountComposerEditor(content)
  wrappers.push(mounted.wrapper)
  return mounted
}

async function click(wrapper: VueWrapper, selector: string, times = 1): Promise<void> {
  for (let i = 0; i < times; i += 1) await wrapper.get(selector).trigger('click')
  await settle()
}

async function choose(wrapper: VueWrapper, field: string, value: string): Promise<void> {
  await wrapper.get(`[data-field="${field}"]`).setValue(value)
  await settle()
}

describe('paragraph indent and spacing', () => {
  it.each([
    ['twice indented', '<p>x</p>', [['indent', 2]], '<p style="margin-left: 80px;">x</p>'],
    [
      'indented twice and outdented three times',
      '<p style="color: red;">x</p>',
      [
        ['indent', 2],
        ['outdent', 3],
      ],
      '<p style="color: red;">x</p>',
    ],
    ['outdented with no indent', '<p>x</p>', [['outdent', 1]], '<p>x</p>'],
  ] as const)('a paragraph %s', async (_name, content, steps, expected) => {
    const { wrapper, editor } = await mountEditor(content)
    for (const [action, times] of steps) await click(wrapper, `[data-action="${action}"]`, times)
    expect(editor.getHTML()).toBe(expected)
  })

  it('sinks a list item instead of indenting its paragraph', async () => {
    const { wrapper, editor } = await mountEditor('<ul><li><p>a</p></li><li><p>b</p></li></ul>')
    editor.commands.setTextSelection(editor.getText().indexOf('b') + 5)
    await click(wrapper, '[data-action="indent"]')
    expect(editor.getHTML()).toBe('<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul><p></p>')
  })

  it('sets, reads back and removes the spacing, keeping the rest of the style', async () => {
    const { wrapper, editor } = await mountEditor('<p style="color: red; margin-bottom: 2em;">x</p>')
    const select = () => wrapper.get<HTMLSelectElement>('[data-field="line-spacing"]').element
    expect(select().value).toBe('0')
    await choose(wrapper, 'line-spacing', '1em')
    expect(editor.getHTML()).toBe('<p style="color: red; margin-bottom: 1em;">x</p>')
    expect(select().value).toBe('1em')
    await choose(wrapper, 'line-spacing', '0')
    expect(editor.getHTML()).toBe('<p style="color: red;">x</p>')
  })
})

describe('marks and styles from the toolbar', () => {
  it('applies and removes font family, size, colour and highlight on the selection', async () => {
    const { wrapper, editor } = await mountEditor('<p>word</p>')
    editor.commands.selectAll()
    await click(wrapper, '[data-action="bold"]')
    await choose(wrapper, 'font-family', 'Georgia, serif')
    await choose(wrapper, 'font-size', '14')
    await click(wrapper, '[data-color-picker="text"] [data-toggle]')
    await click(wrapper, '[data-color-picker="text"] [data-color="#ff0000"]')
    await click(wrapper, '[data-color-picker="highlight"] [data-toggle]')
    await click(wrapper, '[data-color-picker="highlight"] [data-color="#ffff00"]')
    const html = editor.getHTML()
    expect(html).toContain('<strong>')
    expect(html).toMatch(/font-family: Georgia, serif;.*font-size: 14pt;|font-size: 14pt;.*font-family: Georgia, serif;/)
    expect(html).toContain('color: #ff0000')
    expect(html).toContain('<mark data-color="#ffff00"')
    expect(wrapper.get<HTMLSelectElement>('[data-field="font-size"]').element.value).toBe('14')

    await choose(wrapper, 'font-family', '')
    await choose(wrapper, 'font-size', '')
    await click(wrapper, '[data-color-picker="highlight"] [data-toggle]')
    await click(wrapper, '[data-color-picker="highlight"] [data-no-highlight]')
    const cleared = editor.getHTML()
    expect(cleared).not.toMatch(/font-family|font-size|<mark/)
    expect(cleared).toContain('color: #ff0000')
    await click(wrapper, '[data-action="clear-formatting"]')
    expect(editor.getHTML()).toBe('<p>word</p>')
  })

  it('offers the palettes of the colour picker', async () => {
    const { wrapper } = await mountEditor('<p>x</p>')
    await click(wrapper, '[data-color-picker="text"] [data-toggle]')
    await click(wrapper, '[data-color-picker="highlight"] [data-toggle]')
    expect(wrapper.findAll('[data-color-picker="text"] [data-color]')).toHaveLength(80)
    expect(wrapper.findAll('[data-color-picker="highlight"] [data-color]')).toHaveLength(18)
    expect(wrapper.get('[data-color-picker="highlight"] [data-swatch]').attributes('style')).toContain('transparent')
  })

  it.each([
    ['https://example.org/a', '<a target="_blank" rel="noopener noreferrer" href="https://example.org/a">word</a>'],
    ['javascript:alert(1)', null],
    ['', null],
  ])('links the selection to the answer "%s"', async (answer, link) => {
    const { wrapper, editor } = await mountEditor('<p>word</p>')
    editor.commands.selectAll()
    const prompt = vi.fn(() => answer)
    vi.stubGlobal('prompt', prompt)
    await click(wrapper, '[data-action="insert-link"]')
    expect(prompt).toHaveBeenCalledWith('Enter URL:', '')
    expect(editor.getHTML()).toBe(link ? `<p>${link}</p>` : '<p>word</p>')
  })
})

describe('inserting from the pickers', () => {
  it('inserts a table of the hovered size with a header row', async () => {
    const { wrapper, editor } = await mountEditor('<p></p>')
    await click(wrapper, '[data-action="insert-table"]')
    expect(wrapper.get('[data-size-label]').text()).toBe('Select size')
    await wrapper.get('[data-cell="2x3"]').trigger('mouseenter')
    expect(wrapper.get('[data-size-label]').text()).toBe('3 × 2')
    await click(wrapper, '[data-cell="2x3"]')
    const table = new DOMParser().parseFromString(editor.getHTML(), 'text/html').querySelector('table')!
    expect(table.querySelectorAll('tr')).toHaveLength(2)
    expect(table.querySelectorAll('tr:first-child th')).toHaveLength(3)
    expect(table.querySelectorAll('tr:last-child td')).toHaveLength(3)
    expect(wrapper.find('[data-table-toolbar]').exists()).toBe(true)
  })

  it('inserts an image from a trimmed URL and an emoji at the cursor', async () => {
    const { wrapper, editor } = await mountEditor('<p>a</p>')
    editor.commands.focus('end')
    await click(wrapper, '[data-action="insert-image"]')
    await wrapper.get('[data-url]').setValue('  https://example.org/x.png ')
    await wrapper.get('[data-url]').trigger('keydown', { key: 'Enter' })
    await click(wrapper, '[data-action="insert-emoji"]')
    await click(wrapper, '[data-emoji="😀"]')
    expect(editor.getHTML()).toBe('<p>a<img src="https://example.org/x.png">😀</p>')
  })

  it('shows the emoji categories in their order, the first one first', async () => {
    const { wrapper } = await mountEditor('<p></p>')
    await click(wrapper, '[data-action="insert-emoji"]')
    const tabs = wrapper.findAll('[data-category]').map((tab) => tab.text())
    expect(tabs).toEqual(['Smileys', 'Gestures', 'Hearts', 'Objects', 'Symbols', 'Nature', 'Food'])
    const counts: number[] = []
    for (const tab of tabs) {
      await click(wrapper, `[data-category="${tab}"]`)
      counts.push(new Set(wrapper.findAll('[data-emoji]').map((button) => button.text())).size)
    }
    expect(counts).toEqual([61, 49, 35, 60, 47, 64, 115])
  })

  it('reads an image file as a data URL and inserts it', async () => {
    const { wrapper, editor } = await mountEditor('<p></p>')
    await click(wrapper, '[data-action="insert-image"]')
    await click(wrapper, '[data-tab="upload"]')
    const input = wrapper.get<HTMLInputElement>('[data-file]')
    const file = new File([new Uint8Array([137, 80, 78, 71])], 'a.png', { type: 'image/png' })
    Object.defineProperty(input.element, 'files', { value: [file] })
    await input.trigger('change')
    await vi.waitFor(() => expect(wrapper.find('[data-preview]').exists()).toBe(true))
    await click(wrapper, '[data-insert]')
    expect(editor.getHTML()).toBe('<p><img src="data:image/png;base64,iVBORw=="></p>')
  })
})

describe('source, counts and history', () => {
  it('starts empty with the placeholder on the styled content element', async () => {
    const { wrapper, editor } = await mountEditor('')
    expect(editor.isEmpty).toBe(true)
    const content = wrapper.get('.ProseMirror')
    expect(content.classes()).toEqual(expect.arrayContaining(['prose', 'prose-sm', 'max-w-none', 'min-h-[200px]', 'p-4']))
    expect(content.get('p').attributes('data-placeholder')).toBe('Write your message...')
    expect(wrapper.get('[data-counts]').text()).toBe('0 words | 0 chars')
  })

  it('closes an open picker on a click elsewhere', async () => {
    const { wrapper } = await mountEditor('<p>x</p>')
    await click(wrapper, '[data-action="insert-emoji"]')
    await click(wrapper, '[data-color-picker="text"] [data-toggle]')
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))
    await settle()
    expect(wrapper.find('[data-emoji-picker]').exists()).toBe(false)
    expect(wrapper.find('[data-palette]').exists()).toBe(false)
  })

  it('replaces the content with edited HTML source, and cancel leaves it', async () => {
    const { wrapper, editor } = await mountEditor('<p>one two</p>')
    expect(wrapper.get('[data-counts]').text()).toBe('2 words | 7 chars')
    expect(wrapper.get<HTMLButtonElement>('[data-action="undo"]').element.disabled).toBe(true)
    await click(wrapper, '[data-action="html-source"]')
    const area = document.querySelector<HTMLTextAreaElement>('[data-field="html"]')!
    expect(area.value).toBe('<p>one two</p>')
    area.value = '<h2>three</h2><script>window.ran = true</script>'
    area.dispatchEvent(new Event('input'))
    document.querySelector<HTMLButtonElement>('[data-action="apply-html"]')!.click()
    await settle()
    // The editor keeps a paragraph after a last block of another kind, for the cursor.
    expect(editor.getHTML()).toBe('<h2>three</h2><p></p>')
    expect((window as { ran?: boolean }).ran).toBeUndefined()
    expect(wrapper.get('[data-counts]').text()).toBe('1 words | 5 chars')
    expect(wrapper.get<HTMLButtonElement>('[data-action="undo"]').element.disabled).toBe(false)
    await click(wrapper, '[data-action="undo"]')
    expect(editor.getHTML()).toBe('<p>one two</p>')
    expect(wrapper.get<HTMLButtonElement>('[data-action="redo"]').element.disabled).toBe(false)

    await click(wrapper, '[data-action="html-source"]')
    document.querySelector<HTMLButtonElement>('[data-action="cancel-html"]')!.click()
    await settle()
    expect(document.querySelector('[data-html-source]')).toBeNull()
    expect(editor.getHTML()).toBe('<p>one two</p>')
  })
})

describe('the table toolbar', () => {
  async function tableEditor() {
    const mounted = await mountEditor('<table><tbody><tr><td><p>a</p></td><td><p>b</p></td><td><p>c</p></td></tr></tbody></table>')
    mounted.editor.commands.setTextSelection(3)
    await settle()
    const table = () => new DOMParser().parseFromString(mounted.editor.getHTML(), 'text/html').querySelector('table')!
    return { ...mounted, table }
  }

  it('colours the cell, and clearing sets the field back to white', async () => {
    const { wrapper, table } = await tableEditor()
    await choose(wrapper, 'cell-colour', '#ff0000')
    expect(table().querySelector('td')!.getAttribute('data-background-color')).toBe('#ff0000')
    await click(wrapper, '[data-action="clear-cell-colour"]')
    expect(table().querySelector('td')!.hasAttribute('data-background-color')).toBe(false)
    expect(wrapper.get<HTMLInputElement>('[data-field="cell-colour"]').element.value).toBe('#ffffff')
  })

  it('hides and shows the borders, and colours them only while shown', async () => {
    const { wrapper, table } = await tableEditor()
    await click(wrapper, '[data-action="toggle-borders"]')
    expect(table().className).toBe('email-table borderless')
    await choose(wrapper, 'border-colour', '#00ff00')
    expect(table().getAttribute('style')).not.toContain('#00ff00')
    await click(wrapper, '[data-action="toggle-borders"]')
    await choose(wrapper, 'border-colour', '#ff0000')
    expect(table().className).toBe('email-table')
    expect(table().getAttribute('style')).toBe('border-collapse: collapse; border: 1px solid #ff0000;')
  })

  it('scales the columns to a typed width and lets the table size itself for anything else', async () => {
    const { wrapper, editor, table } = await tableEditor()
    await choose(wrapper, 'width', '300')
    await wrapper.get('[data-field="width"]').trigger('keydown', { key: 'Enter' })
    expect(table().getAttribute('style')).toBe('width: 300px; min-width: 300px;')
    await vi.waitFor(() => expect([...table().querySelectorAll('td')].map((cell) => cell.getAttribute('colwidth'))).toEqual(['100', '100', '100']))
    await choose(wrapper, 'width', 'wide')
    await wrapper.get('[data-field="width"]').trigger('keydown', { key: 'Enter' })
    expect(editor.getAttributes('table').style).toBeNull()
    // The columns keep their widths, so the table is written at their sum.
    expect(table().getAttribute('style')).toBe('width: 300px;')
  })

  it('adds and deletes rows and columns, and deletes the table', async () => {
    const { wrapper, editor, table } = await tableEditor()
    await click(wrapper, '[data-action="add-row-below"]')
    await click(wrapper, '[data-action="delete-column"]')
    expect(table().querySelectorAll('tr')).toHaveLength(2)
    expect(table().querySelectorAll('tr:first-child td')).toHaveLength(2)
    await click(wrapper, '[data-action="delete-table"]')
    expect(editor.getHTML()).not.toContain('<table')
    expect(wrapper.find('[data-table-toolbar]').exists()).toBe(false)
  })
})
