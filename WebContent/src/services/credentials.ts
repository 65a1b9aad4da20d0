// Remembered credentials of the desktop hosts: the password mode and the
// password held in memory for the page's life.
import { isDesktopHost } from '../platform/host'

export type PasswordMode = 'none' | 'session' | 'persistent'

export const PASSWORD_MODE_KEY = 'tervalo-pw-mode'
/** The key under which the desktop program keeps the password in the system's credential store. */
export const CREDENTIAL_KEY = 'tervalo-password'

let rememberedPassword: string | null = null

export function getRememberedPassword(): string | null {
  return rememberedPassword
}

export function setRememberedPassword(password: string | null): void {
  rememberedPassword = password
}

export function getPasswordMode(): PasswordMode {
  if (!isDesktopHost()) return 'none'
  try {
    const stored = localStorage.getItem(PASSWORD_MODE_KEY)
    if (stored === 'none' || stored === 'session' || stored === 'persistent') return stored
  } catch {
    // the default below
  }
  return 'session'
}
