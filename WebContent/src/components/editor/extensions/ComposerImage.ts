// The editor's image: TipTap's image node drawn through our own node view, which
// adds corner handles for resizing and the image editor on double click.
import Image from '@tiptap/extension-image'
import { VueNodeViewRenderer } from '@tiptap/vue-3'
import ResizableImage from '../ResizableImage.vue'

export const ComposerImage = Image.extend({
  addNodeView() {
    return VueNodeViewRenderer(ResizableImage)
  },
})
