// The paragraph keeps its inline style as it came, so indents, spacing and
// styles of pasted or reopened mail survive an edit.
import Paragraph from '@tiptap/extension-paragraph'

export const StyledParagraph = Paragraph.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      style: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute('style'),
        renderHTML: (attributes: Record<string, unknown>) =>
          attributes.style ? { style: attributes.style as string } : {},
      },
    }
  },
})
