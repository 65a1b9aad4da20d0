// The self-saving sections tell the settings page whether they hold edits
// that are not saved yet, so that leaving the page can ask first.
import { inject, onBeforeUnmount, provide, reactive, watch, type InjectionKey, type Ref } from 'vue'

type Report = (section: string, unsaved: boolean) => void

const KEY: InjectionKey<Report> = Symbol('unsavedSections')

/** For the page: the set of sections with unsaved edits. */
export function provideUnsavedSections(): Set<string> {
  const unsaved = reactive(new Set<string>())
  provide(KEY, (section, flag) => (flag ? unsaved.add(section) : unsaved.delete(section)))
  return unsaved
}

/** For a section: reports its mark while it is shown; an unmounted section has nothing pending. */
export function reportUnsaved(section: string, unsaved: Ref<boolean>): void {
  const report = inject(KEY, () => undefined)
  watch(unsaved, (flag) => report(section, flag), { immediate: true })
  onBeforeUnmount(() => report(section, false))
}
