// What a click, a double click, Enter, the menu key and a right click do on an
// item of the files view, wherever it is drawn (grid, list, search results).
import type { FileViewItem } from '../../services/files/fileItems'

export interface ItemActions {
  select: (item: FileViewItem) => void
  open: (item: FileViewItem) => void
  menu: (item: FileViewItem, at: { x: number; y: number }) => void
}

/** The item's listeners, for `v-on` on the element that draws it. */
export function itemListeners(item: FileViewItem, actions: ItemActions) {
  return {
    click: () => actions.select(item),
    dblclick: () => actions.open(item),
    contextmenu: (event: MouseEvent) => {
      event.preventDefault()
      actions.menu(item, { x: event.clientX, y: event.clientY })
    },
    keydown: (event: KeyboardEvent) => {
      if (event.key === 'Enter') return actions.open(item)
      // The keyboard's menu key (or Shift+F10) opens the menu at the item.
      if (event.key !== 'ContextMenu' && !(event.shiftKey && event.key === 'F10')) return
      event.preventDefault()
      const box = (event.currentTarget as HTMLElement).getBoundingClientRect()
      actions.menu(item, { x: box.left + box.width / 2, y: box.top + box.height / 2 })
    },
  }
}
