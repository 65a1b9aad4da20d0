// The page's one protocol client, created anew for every login and resume.
import { TARNELClient, type TARNELClientConfig } from './client'

export { TARNELClient, readCookie, RESUME_URLID_KEY, RESUME_USERNAME_KEY, SESSION_COOKIE } from './client'
export type { AsyncHandler, RequestResult, TARNELClientConfig, TotpSecret } from './client'
export type { SessionRecord, X2AuthMethod, X2AuthStartResult } from './loginAnswer'
export type { TARNELElement } from './xml'
export { xmlEscape } from './xml'
export { RequestRefusedError } from './answer'
export { formRequestBody, RequestBody, type BodyDescription, type BodyNode } from './framing'

let current: TARNELClient | null = null

export function initTARNELClient(config: TARNELClientConfig): TARNELClient {
  current = new TARNELClient(config)
  return current
}

export function getTARNELClient(): TARNELClient {
  if (!current) throw new Error('TARNEL client not initialized')
  return current
}
