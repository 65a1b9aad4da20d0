import { afterEach, describe, expect, it, vi } from 'vitest'
import { applyTheme } from './useTheme'

function systemIsDark(dark: boolean): void {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: dark && query === '(prefers-color-scheme:dark)' }))
}

afterEach(() => {
  document.documentElement.className = ''
  delete document.documentElement.dataset.theme
})

describe('applying the theme', () => {
  it.each([
    ['dark', false, true, 'dark'],
    ['light', true, false, 'light'],
    ['system', true, true, 'system'],
    ['system', false, false, 'system'],
    ['', true, true, 'system'],
    ['sepia', true, false, 'sepia'],
  ])('%j with a dark system %s gives the class "dark" %s', (theme, dark, expectedDark, dataTheme) => {
    systemIsDark(dark)
    document.documentElement.classList.add('dark')
    applyTheme(theme)
    expect(document.documentElement.classList.contains('dark')).toBe(expectedDark)
    expect(document.documentElement.dataset.theme).toBe(dataTheme)
  })
})
