import { beforeEach, describe, expect, it } from 'vitest'
import { loadDesktopSettings, resolveFileHandler, saveDesktopSettings, type DesktopSettings } from './fileHandlers'

beforeEach(() => localStorage.clear())

const store = (settings: Partial<DesktopSettings>) => localStorage.setItem('tervalo-desktop-settings', JSON.stringify(settings))

describe('the file-handler settings', () => {
  it('lay what is stored over the defaults, and fall back to them for text that does not parse', () => {
    store({ defaultFileHandler: 'chrome' })
    expect(loadDesktopSettings()).toEqual({ defaultFileHandler: 'chrome', customDefaultPath: '', fileTypeOverrides: [] })
    localStorage.setItem('tervalo-desktop-settings', '{nope')
    expect(loadDesktopSettings()).toEqual({ defaultFileHandler: 'system', customDefaultPath: '', fileTypeOverrides: [] })
    saveDesktopSettings({ defaultFileHandler: 'edge', customDefaultPath: '', fileTypeOverrides: [] })
    expect(loadDesktopSettings().defaultFileHandler).toBe('edge')
  })

  it.each<[string, Partial<DesktopSettings>, string, string]>([
    [
      'an override by lower-cased extension',
      { fileTypeOverrides: [{ extension: 'pdf', program: 'firefox', customPath: '' }] },
      'Report.PDF',
      'firefox',
    ],
    [
      'a custom override without a path',
      { defaultFileHandler: 'chrome', fileTypeOverrides: [{ extension: 'PDF', program: 'custom', customPath: '' }] },
      'Report.PDF',
      'system',
    ],
    [
      'a custom override with a path',
      { fileTypeOverrides: [{ extension: 'odt', program: 'custom', customPath: '/usr/bin/lowriter' }] },
      'letter.odt',
      '/usr/bin/lowriter',
    ],
    ['a name without a dot, whole', { fileTypeOverrides: [{ extension: 'makefile', program: 'edge', customPath: '' }] }, 'Makefile', 'msedge'],
    ['the default "edge"', { defaultFileHandler: 'edge' }, 'a.txt', 'msedge'],
    ['the default "custom" with a path', { defaultFileHandler: 'custom', customDefaultPath: '/opt/viewer' }, 'a.txt', '/opt/viewer'],
    ['the default "custom" without a path', { defaultFileHandler: 'custom' }, 'a.txt', 'system'],
    ['nothing stored', {}, 'a.txt', 'system'],
  ])('answer %s', (_, settings, fileName, program) => {
    store(settings)
    expect(resolveFileHandler(fileName)).toBe(program)
  })
})
