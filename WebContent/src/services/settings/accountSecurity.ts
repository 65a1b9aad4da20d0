// The account's own security settings: the second factor (a TOTP secret the
// server generates and keeps in the preference TOTP), the server rule that
// login needs it, and the address password recovery writes to. Every function
// answers its neutral value on any failure. A secret is handed only to the
// setup that shows it and is never cached or logged.
import { runAccessRightsCommand } from './accessRights'
import { verifyTotpCode } from '../core/engine/account'
import { storePrefs } from '../core/prefs'
import { getTARNELClient, type TARNELElement } from '../core/tarnel'

export interface TwoFactorInfo {
  enabled: boolean
  type: 'totp' | 'none'
  setupRequired: false
}

export interface TotpSetup {
  secret: string
  qrBase64: string
}

const DISABLED: TwoFactorInfo = { enabled: false, type: 'none', setupRequired: false }

/** The text of one preference read on its own; "" when the account has none. */
async function readPrefText(name: 'TOTP' | 'RecoverPassword'): Promise<string> {
  const { data } = await getTARNELClient().request('prefsRead', { body: '<name>' + name + '</name>' })
  const prefs = data.find((element) => element._tagName === 'prefs')
  return prefs?._children?.find((child) => child._tagName === name)?._text ?? ''
}

export async function getTwoFactorInfo(): Promise<TwoFactorInfo> {
  try {
    // Only whether a secret is there is kept, never the secret.
    const enabled = (await readPrefText('TOTP')) !== ''
    return enabled ? { enabled: true, type: 'totp', setupRequired: false } : { ...DISABLED }
  } catch {
    return { ...DISABLED }
  }
}

/** The text of the last element named "base64" among the answer's elements and their children. */
function lastBase64(elements: readonly TARNELElement[]): string {
  let found = ''
  for (const element of elements) {
    for (const candidate of [element, ...(element._children ?? [])]) {
      if (candidate._tagName === 'base64') found = candidate._text ?? ''
    }
  }
  return found
}

/** Has the server make and store a new secret; its QR image and the secret, or null. */
export async function setupTotp(): Promise<TotpSetup | null> {
  try {
    const { data } = await getTARNELClient().request('runScript', { fileName: 'totp', body: '<subKey key="op">genQRCode</subKey>' })
    const qrBase64 = lastBase64(data).trim()
    if (!qrBase64) return null
    const secret = await readPrefText('TOTP')
    return secret ? { secret, qrBase64 } : null
  } catch {
    return null
  }
}

const BASE32_LETTER = /[A-Z2-7]/

/** The secret in the Base32 alphabet alone: upper-cased, anything else (blanks, "=") left out. */
function base32Letters(secret: string): string {
  return [...secret.toUpperCase()].filter((letter) => BASE32_LETTER.test(letter)).join('')
}

/** Whether the code is the secret's one-time password of this 30-second step or of one next to it. */
export function confirmTotp(secret: string, code: string): boolean {
  const typed = code.trim()
  if (!/^\d{6}$/.test(typed)) return false
  return verifyTotpCode(base32Letters(secret), typed, 1)
}

export async function clearTotp(): Promise<boolean> {
  try {
    await storePrefs([['TOTP', '']])
    return true
  } catch {
    return false
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object'
}

export async function getX2AuthEnforced(): Promise<boolean> {
  try {
    const answer = await runAccessRightsCommand('getX2AuthStatus')
    return isRecord(answer) && answer.enforced === true
  } catch {
    return false
  }
}

export async function setX2AuthEnforced(enforced: boolean): Promise<boolean> {
  try {
    const answer = await runAccessRightsCommand('setX2Auth', { enabled: enforced ? 'YES' : 'NO' })
    return isRecord(answer) && answer.success === true
  } catch {
    return false
  }
}

export async function getFallbackEmail(): Promise<string> {
  try {
    return await readPrefText('RecoverPassword')
  } catch {
    return ''
  }
}

export async function setFallbackEmail(address: string, currentPassword: string): Promise<boolean> {
  try {
    await getTARNELClient().request('passwordModify', { oldPassword: currentPassword, recoveryEmail: address })
    return true
  } catch {
    return false
  }
}
