// Closes a pop-up when the user presses the pointer anywhere outside it.
import { onBeforeUnmount, onMounted, type Ref } from 'vue'

export function useClickOutside(element: Ref<HTMLElement | undefined | null>, onOutside: () => void): void {
  const listener = (event: MouseEvent) => {
    const target = event.target
    if (element.value && target instanceof Node && !element.value.contains(target)) onOutside()
  }
  onMounted(() => document.addEventListener('mousedown', listener, true))
  onBeforeUnmount(() => document.removeEventListener('mousedown', listener, true))
}
