// The dark theme is the class "dark" on the root element, chosen by the
// layout preference `theme`; "system" follows the system's colour scheme as
// it is at the moment the choice is applied.
import { watch } from 'vue'
import { useLayoutPreferences } from './useLayoutPreferences'

export function applyTheme(theme: string): void {
  const value = theme || 'system'
  const systemDark = window.matchMedia?.('(prefers-color-scheme:dark)').matches ?? false
  const dark = value === 'dark' || (value === 'system' && systemDark)
  document.documentElement.classList.toggle('dark', dark)
  document.documentElement.dataset.theme = value
}

/** Applies the theme preference now and at every change, while the caller lives. */
export function useThemeFromPreferences(): void {
  const { prefs } = useLayoutPreferences()
  watch(() => String(prefs.theme ?? ''), applyTheme, { immediate: true })
}
