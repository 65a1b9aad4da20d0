// The list's own windowed rendering: only the rows near the viewport are drawn,
// and spacers above and below keep the full scroll height. Rows have one fixed
// height per layout, so positions are computed and never measured.
import { computed, onBeforeUnmount, onMounted, ref, type Ref } from 'vue'
import { rowWindow, scrollToShow } from './listRows'

/** Until the viewport is measured. */
const DEFAULT_VIEWPORT = 600

export function useRowWindow(scroller: Ref<HTMLElement | null>, count: Ref<number>, height: Ref<number>) {
  const scrollTop = ref(0)
  const viewportHeight = ref(DEFAULT_VIEWPORT)

  const window_ = computed(() => rowWindow(count.value, height.value, scrollTop.value, viewportHeight.value))

  function measure(): void {
    if (scroller.value) viewportHeight.value = scroller.value.clientHeight || DEFAULT_VIEWPORT
  }

  function onScroll(): void {
    if (scroller.value) scrollTop.value = scroller.value.scrollTop
  }

  function reveal(index: number): void {
    const element = scroller.value
    if (!element || index < 0) return
    const target = scrollToShow(index, height.value, element.scrollTop, viewportHeight.value)
    if (target === null) return
    element.scrollTop = target
    scrollTop.value = target
  }

  // The viewport changes with the window and with what sits above the list (the search form).
  let observer: ResizeObserver | null = null
  onMounted(() => {
    measure()
    observer = new ResizeObserver(measure)
    if (scroller.value) observer.observe(scroller.value)
  })
  onBeforeUnmount(() => observer?.disconnect())

  return { window: window_, onScroll, reveal, measure }
}
