// The engine's account checks: one-time passwords of the second factor and the
// session's status answer.
import type { TARNELElement } from '../tarnel'
import { getEngine } from './engine'

/** Whether the code is the secret's one-time password within `window` 30-second steps of now. */
export function verifyTotpCode(secret: string, code: string, window: number): boolean {
  return getEngine().verifyTotpCode(secret, code, window)
}

/** The account status a sessionReadStatus answer reports. */
export function processSessionReadStatus<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processSessionReadStatus(JSON.stringify(data))) as T
}
