// Remembered credentials of the desktop hosts: the last login's server and
// user name, the password mode, and the password. The password never stands
// in local storage as plain text: the desktop program keeps it in memory and
// in the system's credential store, the other desktop host in memory and in
// its own protected form. In a browser every function here is inert.
import { getDesktopProxy, invokeNative, isDesktopHost, isNativeShellHost } from '../../platform/host'
import { storageGet, storageRemove, storageSet } from './browserStorage'
import { errorText } from './errorText'

export type PasswordMode = 'none' | 'session' | 'persistent'

export interface SavedLogin {
  server: string
  username: string
}

export interface StoredCredentials extends SavedLogin {
  password: string
}

export const PASSWORD_MODE_KEY = 'tervalo-pw-mode'
export const SAVED_LOGIN_KEY = 'tervalo-desktop-credentials'
/** The other desktop host's protected form of the password. */
export const PROTECTED_PASSWORD_KEY = 'tervalo-desktop-pw'
/** The key under which the desktop program keeps the password in the system's credential store. */
export const CREDENTIAL_KEY = 'tervalo-password'

let rememberedPassword: string | null = null

export function getRememberedPassword(): string | null {
  return rememberedPassword
}

export function setRememberedPassword(password: string | null): void {
  rememberedPassword = password
}

/** Removes every persisted copy of the password; the credential command is not awaited. */
export function forgetPersistedPassword(): void {
  storageRemove(PROTECTED_PASSWORD_KEY)
  if (isNativeShellHost()) {
    invokeNative('delete_credential', { key: CREDENTIAL_KEY }).catch(() => {
      // an entry that cannot be deleted stays as it was
    })
  }
}

export function getPasswordMode(): PasswordMode {
  if (!isDesktopHost()) return 'none'
  const stored = storageGet(PASSWORD_MODE_KEY)
  if (stored === 'none' || stored === 'session' || stored === 'persistent') return stored
  return 'session'
}

export function setPasswordMode(mode: PasswordMode): void {
  storageSet(PASSWORD_MODE_KEY, mode)
  if (mode !== 'persistent') forgetPersistedPassword()
  // Switching to "persistent" forgets the password too, until the next login stores it.
  if (mode !== 'session') rememberedPassword = null
}

function protectPassword(password: string): void {
  try {
    const protectedText = getDesktopProxy()?.ProtectData?.(password)
    if (protectedText) storageSet(PROTECTED_PASSWORD_KEY, String(protectedText))
  } catch {
    // the password then lasts for this page only
  }
}

/** The text that says why the password is not kept, as the login page and the log show it. */
export function passwordNotKeptText(reason: string): string {
  return 'The password could not be kept: ' + reason
}

/**
 * Keeps the password in the system's credential store. Without a Secret Service, or with its
 * unlock prompt cancelled, the user must learn that the password was not kept; the reason goes
 * to the application log too. The password is still held in memory for this page either way.
 */
async function storePassword(password: string): Promise<string | null> {
  try {
    await invokeNative('store_credential', { key: CREDENTIAL_KEY, value: password })
    return null
  } catch (failure) {
    const reason = errorText(failure, String(failure))
    invokeNative('js_log', { level: 'WARN', msg: passwordNotKeptText(reason) }).catch(() => {
      // a log that cannot be written loses only this line
    })
    return reason
  }
}

/**
 * Remembers a successful login as the password mode says. The answer settles once the password
 * is kept: null when it is (or when the mode keeps nothing), else the reason it could not be
 * kept. It never rejects; a caller that does not wait for it loses nothing.
 */
export function rememberCredentials(server: string, username: string, password: string): Promise<string | null> {
  if (!isDesktopHost()) return Promise.resolve(null)
  storageSet(SAVED_LOGIN_KEY, JSON.stringify({ server, username }))
  const mode = getPasswordMode()
  if (mode === 'session') {
    rememberedPassword = password
    forgetPersistedPassword()
  } else if (mode === 'persistent') {
    rememberedPassword = password
    if (isNativeShellHost()) return storePassword(password)
    protectPassword(password)
  } else {
    rememberedPassword = null
    forgetPersistedPassword()
  }
  return Promise.resolve(null)
}

function readSavedLogin(): SavedLogin | null {
  const text = storageGet(SAVED_LOGIN_KEY)
  if (!text) return null
  try {
    const value: unknown = JSON.parse(text)
    if (value === null || typeof value !== 'object') return null
    const record = value as Record<string, unknown>
    return { server: String(record.server ?? ''), username: String(record.username ?? '') }
  } catch {
    return null
  }
}

export function getSavedLogin(): SavedLogin | null {
  if (!isDesktopHost()) return null
  return readSavedLogin()
}

function unprotectPassword(): string | null {
  const protectedText = storageGet(PROTECTED_PASSWORD_KEY)
  if (!protectedText) return null
  try {
    const password = getDesktopProxy()?.UnprotectData?.(protectedText)
    return password ? String(password) : null
  } catch {
    return null
  }
}

export function getStoredCredentials(): StoredCredentials | null {
  if (!isDesktopHost()) return null
  const saved = readSavedLogin()
  if (!saved) return null
  const mode = getPasswordMode()
  let password: string | null = null
  if (mode === 'session') {
    password = rememberedPassword
  } else if (mode === 'persistent') {
    password = rememberedPassword
    // The desktop program's persisted password reaches memory only at start-up.
    if (!password && !isNativeShellHost()) {
      password = unprotectPassword()
      if (password) rememberedPassword = password
    }
  }
  return password ? { ...saved, password } : null
}

export function hasStoredCredentials(): boolean {
  return isDesktopHost() && getStoredCredentials() !== null
}
