// Whether the browser believes it is offline; mail work reads it to avoid the network.
import { ref } from 'vue'

export const isOffline = ref(typeof navigator !== 'undefined' ? !navigator.onLine : false)

let watching = false

export function watchConnectivity(): void {
  if (watching) return
  watching = true
  const update = () => {
    isOffline.value = !navigator.onLine
  }
  window.addEventListener('online', update)
  window.addEventListener('offline', update)
}
