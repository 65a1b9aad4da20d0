// The paragraph keeps its inline style as it came, so indents, spacing and
// styles of pasted or reopened mail survive an edit. Alignment is the one
// exception: the alignment extension owns it, and a text-align left in the kept
// style would override every later choice of the alignment buttons.
import Paragraph from '@tiptap/extension-paragraph'
import { replaceDeclaration, styleValue } from '../styleText'

function keptStyle(element: HTMLElement): string | null {
  const style = element.getAttribute('style')
  return styleValue(style, 'text-align') === null ? style : replaceDeclaration(style, 'text-align', null)
}

export const StyledParagraph = Paragraph.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      style: {
        default: null,
        parseHTML: keptStyle,
        renderHTML: (attributes: Record<string, unknown>) => (attributes.style ? { style: attributes.style as string } : {}),
      },
    }
  },
})
