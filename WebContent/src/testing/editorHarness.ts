// A live composer editor with its toolbar, mounted the way the composer lays them out.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { EditorContent, useEditor, type Editor } from '@tiptap/vue-3'
import { defineComponent, h, nextTick } from 'vue'
import EditorToolbar from '../components/editor/EditorToolbar.vue'
import { COMPOSER_EDITOR_PROPS, COMPOSER_EXTENSIONS } from '../components/editor/composerExtensions'

export async function mountComposerEditor(content: string): Promise<{ wrapper: VueWrapper; editor: Editor }> {
  let editor: Editor | undefined
  const Harness = defineComponent({
    setup() {
      const instance = useEditor({ extensions: COMPOSER_EXTENSIONS, content, editorProps: COMPOSER_EDITOR_PROPS })
      return () => {
        editor = instance.value
        return h('div', [h(EditorToolbar, { editor: instance.value }), h(EditorContent, { editor: instance.value })])
      }
    },
  })
  const wrapper = mount(Harness, { attachTo: document.body })
  await flushPromises()
  await nextTick()
  if (!editor) throw new Error('the editor did not start')
  return { wrapper, editor }
}

// The toolbar and node views follow the editor two animation frames after a change.
export async function settle(): Promise<void> {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
  await nextTick()
}
