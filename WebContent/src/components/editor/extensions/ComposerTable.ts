// The table keeps the look the table toolbar gives it (borders shown or hidden,
// width and border colour). Of a class only the borderless mark is taken from
// outside HTML: any other class name could pull in the page's own layout rules.
import { Table } from '@tiptap/extension-table'

export const BORDERED_TABLE_CLASS = 'email-table'
export const BORDERLESS_TABLE_CLASS = 'email-table borderless'

export const ComposerTable = Table.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      class: {
        default: null,
        parseHTML: (element: HTMLElement) => (element.classList.contains('borderless') ? BORDERLESS_TABLE_CLASS : null),
        renderHTML: (attributes: Record<string, unknown>) => (attributes.class === BORDERLESS_TABLE_CLASS ? { class: BORDERLESS_TABLE_CLASS } : {}),
      },
      style: {
        default: null,
        parseHTML: (element: HTMLElement) => element.getAttribute('style'),
        renderHTML: (attributes: Record<string, unknown>) => (attributes.style ? { style: attributes.style as string } : {}),
      },
    }
  },
})
