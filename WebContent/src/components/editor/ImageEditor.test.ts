import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { initI18n } from '../../i18n/setup'
import { mountComposerEditor, settle } from '../../testing/editorHarness'
import ImageEditor from './ImageEditor.vue'

initI18n()

const wrappers: VueWrapper[] = []
afterEach(() => {
  while (wrappers.length) wrappers.pop()!.unmount()
  document.body.innerHTML = ''
})

// Pictures do not load in the test document; this plays the browser's part.
function loadPicture(image: HTMLImageElement, width: number, height: number): void {
  Object.defineProperty(image, 'naturalWidth', { value: width, configurable: true })
  Object.defineProperty(image, 'naturalHeight', { value: height, configurable: true })
  image.dispatchEvent(new Event('load'))
}

function mouse(target: EventTarget, type: string, x: number, y: number): void {
  target.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y, bubbles: true, cancelable: true }))
}

async function openEditor(props: { src: string; initialWidth?: number | null; initialHeight?: number | null }) {
  const wrapper = mount(ImageEditor, { props, attachTo: document.body })
  wrappers.push(wrapper)
  const picture = () => document.querySelector<HTMLImageElement>('[data-preview] img')!
  loadPicture(picture(), 1000, 500)
  await nextTick()
  const field = (name: string) => document.querySelector<HTMLInputElement>(`[data-field="${name}"]`)!
  const press = async (action: string) => {
    document.querySelector<HTMLButtonElement>(`[data-action="${action}"]`)!.click()
    await nextTick()
  }
  const type = async (name: string, value: string) => {
    field(name).value = value
    field(name).dispatchEvent(new Event('change'))
    await nextTick()
  }
  const size = () => [Number(field('width').value), Number(field('height').value)]
  return { wrapper, picture, press, type, size }
}

describe('the image editor', () => {
  it('starts at the natural width capped at 600 and keeps the proportions while locked', async () => {
    const { press, type, size } = await openEditor({ src: 'data:image/png;base64,AAAA' })
    expect(size()).toEqual([600, 300])
    expect(document.querySelector('[data-original]')!.textContent).toBe('Original: 1000 x 500')
    await type('width', '300')
    expect(size()).toEqual([300, 150])
    await press('lock')
    await type('width', 'abc')
    expect(size()).toEqual([10, 150])
    await press('lock')
    await type('height', '75')
    // Locking again takes the current 10 : 150 as the proportion.
    expect(size()).toEqual([5, 75])
  })

  it('keeps a size it was opened with', async () => {
    const { size } = await openEditor({ src: 'data:image/png;base64,AAAA', initialWidth: 200, initialHeight: 150 })
    expect(size()).toEqual([200, 150])
  })

  it('crops to the box and Reset brings back the opened picture at its natural size', async () => {
    const drawn = vi.fn()
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ drawImage: drawn } as never)
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:image/png;base64,CROPPED')
    const { wrapper, picture, press, size } = await openEditor({ src: 'data:image/png;base64,AAAA' })
    await press('crop')
    // The preview shows the picture at half size, so 100 pixels on screen are 200 in the picture.
    mouse(document.querySelector('[data-crop-handle="se"]')!, 'mousedown', 500, 250)
    mouse(document, 'mousemove', 400, 150)
    mouse(document, 'mouseup', 400, 150)
    await press('apply-crop')
    expect(drawn).toHaveBeenCalledWith(expect.anything(), 0, 0, 800, 300, 0, 0, 800, 300)
    expect(picture().getAttribute('src')).toBe('data:image/png;base64,CROPPED')
    expect(size()).toEqual([600, 225])
    await press('reset')
    expect(picture().getAttribute('src')).toBe('data:image/png;base64,AAAA')
    expect(size()).toEqual([600, 300])
    expect(document.querySelector('[data-original]')!.textContent).toBe('Original: 1000 x 500')
    await press('save')
    expect(wrapper.emitted('save')).toEqual([[{ src: 'data:image/png;base64,AAAA', width: 600, height: 300 }]])
  })

  it('keeps the picture and says why when a picture from elsewhere cannot be read back', async () => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ drawImage: vi.fn() } as never)
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation(() => {
      throw new DOMException('Tainted canvases may not be exported.', 'SecurityError')
    })
    const alert = vi.fn()
    vi.stubGlobal('alert', alert)
    const { picture, press } = await openEditor({ src: 'https://example.org/a.png' })
    await press('crop')
    await press('apply-crop')
    expect(alert).toHaveBeenCalledWith('Tainted canvases may not be exported.')
    expect(picture().getAttribute('src')).toBe('https://example.org/a.png')
    expect(document.querySelector('[data-crop-box]')).not.toBeNull()
  })

  it('cancels on a click beside the dialog', async () => {
    const { wrapper } = await openEditor({ src: 'data:image/png;base64,AAAA' })
    document.querySelector<HTMLElement>('[data-image-editor]')!.click()
    expect(wrapper.emitted('cancel')).toHaveLength(1)
  })
})

describe('an image in the editor', () => {
  it('resizes from a corner while selected and takes the image editor result', async () => {
    const { wrapper, editor } = await mountComposerEditor('<p><img src="data:image/png;base64,AAAA" width="200" height="100"></p>')
    wrappers.push(wrapper)
    expect(wrapper.find('[data-corner]').exists()).toBe(false)
    editor.commands.setNodeSelection(1)
    await settle()
    const image = wrapper.get<HTMLImageElement>('[data-resizable-image] img').element
    Object.defineProperty(image, 'naturalWidth', { value: 400 })
    Object.defineProperty(image, 'naturalHeight', { value: 200 })
    expect(wrapper.get('[data-edit-hint]').text()).toBe('Double-click to edit')
    mouse(wrapper.get('[data-corner="sw"]').element, 'mousedown', 100, 100)
    mouse(document, 'mousemove', 130, 100)
    mouse(document, 'mouseup', 130, 100)
    await settle()
    expect(editor.getHTML()).toBe('<p><img src="data:image/png;base64,AAAA" width="170" height="85"></p>')

    await wrapper.get('[data-resizable-image] img').trigger('dblclick')
    const editorImage = document.querySelector<HTMLImageElement>('[data-preview] img')!
    loadPicture(editorImage, 400, 200)
    await nextTick()
    const widthField = document.querySelector<HTMLInputElement>('[data-field="width"]')!
    expect(widthField.value).toBe('170')
    widthField.value = '300'
    widthField.dispatchEvent(new Event('change'))
    await nextTick()
    document.querySelector<HTMLButtonElement>('[data-action="save"]')!.click()
    await settle()
    expect(document.querySelector('[data-image-editor]')).toBeNull()
    expect(editor.getHTML()).toBe('<p><img src="data:image/png;base64,AAAA" width="300" height="150"></p>')
  })
})
