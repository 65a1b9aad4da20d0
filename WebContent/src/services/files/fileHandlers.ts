// Which program opens a downloaded file: the user's default choice and the
// per-extension overrides, kept in local storage. The answer is the program
// argument of the native open commands, where "system" means the system's
// default opener.

import { storageSet } from '../core/browserStorage'

export type FileHandlerChoice = 'system' | 'chrome' | 'edge' | 'firefox' | 'custom'

export interface FileTypeOverride {
  extension: string
  program: FileHandlerChoice
  customPath: string
}

export interface DesktopSettings {
  defaultFileHandler: FileHandlerChoice
  customDefaultPath: string
  fileTypeOverrides: FileTypeOverride[]
}

export const DESKTOP_SETTINGS_KEY = 'tervalo-desktop-settings'

function defaults(): DesktopSettings {
  return { defaultFileHandler: 'system', customDefaultPath: '', fileTypeOverrides: [] }
}

export function loadDesktopSettings(): DesktopSettings {
  try {
    const text = localStorage.getItem(DESKTOP_SETTINGS_KEY)
    if (!text) return defaults()
    const stored: unknown = JSON.parse(text)
    if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return defaults()
    return { ...defaults(), ...(stored as Partial<DesktopSettings>) }
  } catch {
    return defaults()
  }
}

export function saveDesktopSettings(settings: DesktopSettings): void {
  storageSet(DESKTOP_SETTINGS_KEY, JSON.stringify(settings))
}

const PROGRAM_NAMES: Partial<Record<string, string>> = { chrome: 'chrome', edge: 'msedge', firefox: 'firefox' }

function programName(choice: string): string {
  return PROGRAM_NAMES[choice] ?? 'system'
}

export function resolveFileHandler(fileName: string): string {
  const settings = loadDesktopSettings()
  const dot = fileName.lastIndexOf('.')
  const extension = (dot >= 0 ? fileName.slice(dot + 1) : fileName).toLowerCase()
  const overrides = Array.isArray(settings.fileTypeOverrides) ? settings.fileTypeOverrides : []
  const override = overrides.find((entry) => String(entry?.extension ?? '').toLowerCase() === extension)
  if (override) {
    // A custom override without a path falls back to the system, not to the default choice.
    if (override.program === 'custom' && override.customPath) return override.customPath
    return programName(override.program)
  }
  if (settings.defaultFileHandler === 'custom' && settings.customDefaultPath) return settings.customDefaultPath
  return programName(settings.defaultFileHandler)
}
