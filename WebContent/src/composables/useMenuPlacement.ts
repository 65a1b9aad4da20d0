// Context menus open at the pointer and, once drawn, are moved back inside the
// window, so that no entry is cut off at the right or bottom edge.
import { nextTick, ref, type Ref } from 'vue'

export interface MenuPoint {
  x: number
  y: number
}

const EDGE_GAP = 4

/** Where a menu drawn at (x, y) stands so that it stays inside the window, 4 px from its right and bottom edges. */
export function placeInWindow(x: number, y: number, width: number, height: number, windowWidth: number, windowHeight: number): MenuPoint {
  return {
    x: x + width > windowWidth ? Math.max(0, windowWidth - width - EDGE_GAP) : x,
    y: y + height > windowHeight ? Math.max(0, windowHeight - height - EDGE_GAP) : y,
  }
}

/**
 * The position of a menu element. `place()` draws it at the anchor, waits for
 * it to be laid out and then pulls it back inside the window by its real size.
 */
export function useMenuPlacement(menu: Ref<HTMLElement | null>, anchor: () => MenuPoint): { position: Ref<MenuPoint>; place: () => Promise<void> } {
  const position = ref<MenuPoint>(anchor())

  async function place(): Promise<void> {
    const at = anchor()
    position.value = at
    await nextTick()
    const box = menu.value?.getBoundingClientRect()
    if (box) position.value = placeInWindow(at.x, at.y, box.width, box.height, window.innerWidth, window.innerHeight)
  }

  return { position, place }
}
