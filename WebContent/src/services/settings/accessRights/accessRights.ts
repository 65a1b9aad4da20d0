// What the user shares and with whom, what others share with the user, and
// whose identities the user may send as, read and changed through the
// "accessrights" task program and the send-as preferences.
import { getPresetFromRights } from '../../core/engine/rights'
import { prefText, storePrefs, updateCachedPref } from '../../core/prefs'
import { registerReset } from '../../core/resetRegistry'
import { runAccessRightsCommand } from './accessRightsTask'

export interface ShareEntry {
  identity: string
  rights: string
  preset: string
}

export interface MailboxShare {
  mailbox: string
  sharedWith: ShareEntry[]
}

export interface FileShare {
  path: string
  sharedWith: ShareEntry[]
}

export interface MyShares {
  mailboxShares: MailboxShare[]
  fileShares: FileShare[]
  accountACL: ShareEntry[]
}

export interface Subscription {
  path: string
  owner?: string
  [field: string]: unknown
}

export interface SharedWithMe {
  mailSubscriptions: Subscription[]
  fileSubscriptions: Subscription[]
}

export interface SendAsGrantor {
  email: string
  realName: string
  sentBox: string
}

type Answer = Record<string, unknown>

let unavailable = false
// Another account may sign in next, on a server that has the program.
registerReset('accessRightsUnavailable', () => {
  unavailable = false
})

/** True once a read of the program failed; it stays so for the page's life. */
export function isAccessRightsUnavailable(): boolean {
  return unavailable
}

const isObject = (value: unknown): value is Answer => value !== null && typeof value === 'object' && !Array.isArray(value)
const text = (value: unknown): string => (typeof value === 'string' ? value : '')
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : [])

/** A read's answer, or null (and the program marked unavailable) when it failed or reported an error. */
async function readCommand(command: string): Promise<Answer | null> {
  try {
    const answer = await runAccessRightsCommand(command)
    if (isObject(answer) && !answer.error) return answer
  } catch {
    // counted as unavailable below
  }
  unavailable = true
  return null
}

/** A change's answer; fails with the program's error text, else with the fallback. */
async function changeCommand(command: string, fields: Record<string, unknown>, fallback: string): Promise<void> {
  const answer = await runAccessRightsCommand(command, fields)
  if (isObject(answer) && !answer.error) return
  const error = isObject(answer) ? text(answer.error) : ''
  throw new Error(error || fallback)
}

function shareEntries(value: unknown): ShareEntry[] {
  return list(value)
    .filter(isObject)
    .map((entry) => ({ identity: text(entry.identity), rights: text(entry.rights) }))
    .filter((entry) => entry.identity !== '')
    .map((entry) => ({ ...entry, preset: getPresetFromRights(entry.rights) }))
}

export async function getMyShares(): Promise<MyShares> {
  const answer = await readCommand('getMyShares')
  if (!answer) return { mailboxShares: [], fileShares: [], accountACL: [] }
  return {
    mailboxShares: list(answer.mailboxShares)
      .filter(isObject)
      .map((share) => ({ mailbox: text(share.mailbox), sharedWith: shareEntries(share.sharedWith) })),
    fileShares: list(answer.fileShares)
      .filter(isObject)
      .map((share) => ({ path: text(share.path), sharedWith: shareEntries(share.sharedWith) })),
    accountACL: shareEntries(answer.accountACL),
  }
}

function subscriptions(value: unknown): Subscription[] {
  return list(value)
    .filter(isObject)
    .map((entry) => ({ ...entry, path: text(entry.path), owner: typeof entry.owner === 'string' ? entry.owner : undefined }))
}

export async function getSharedWithMe(): Promise<SharedWithMe> {
  const answer = await readCommand('getSharedWithMe')
  if (!answer) return { mailSubscriptions: [], fileSubscriptions: [] }
  return { mailSubscriptions: subscriptions(answer.mailSubscriptions), fileSubscriptions: subscriptions(answer.fileSubscriptions) }
}

export function revokeAccess(type: 'mailbox' | 'file', target: string, identity: string): Promise<void> {
  return changeCommand('revokeAccess', { type, target, identity }, 'Failed to revoke access')
}

export async function checkSentBoxAccess(grantor: string, sentBox: string): Promise<boolean> {
  try {
    const answer = await runAccessRightsCommand('checkSentBoxAccess', { grantor, sentBox })
    return isObject(answer) && answer.hasAccess === true
  } catch {
    return false
  }
}

export async function getSendAsConfig(): Promise<{ allowed: string[] }> {
  const answer = await readCommand('getSendAsConfig')
  return { allowed: answer ? list(answer.allowed).filter((entry): entry is string => typeof entry === 'string') : [] }
}

export function updateSendAs(allowed: readonly string[]): Promise<void> {
  return changeCommand('updateSendAs', { allowed: allowed.join(',') }, 'Failed to update send-as config')
}

export function getSendAsGrantors(): SendAsGrantor[] {
  try {
    return list(JSON.parse(prefText('TervaloSendAsGrantors')))
      .filter(isObject)
      .map((grantor) => ({ email: text(grantor.email), realName: text(grantor.realName), sentBox: text(grantor.sentBox) }))
      .filter((grantor) => grantor.email !== '')
  } catch {
    return []
  }
}

function addressList(name: string): string[] {
  return prefText(name)
    .split(',')
    .map((address) => address.trim())
    .filter(Boolean)
}

export function getSendAsDisabled(): string[] {
  return addressList('TervaloSendAsDisabled')
}

export function getSendAsUseOwnSent(): string[] {
  return addressList('TervaloSendAsUseOwnSent')
}

/** Stores an address list preference and keeps the cached preferences in step. */
async function storeAddressList(name: string, addresses: readonly string[]): Promise<void> {
  const value = addresses.join(',')
  await storePrefs([[name, value]])
  updateCachedPref(name, value)
}

export function storeSendAsDisabled(addresses: readonly string[]): Promise<void> {
  return storeAddressList('TervaloSendAsDisabled', addresses)
}

export function storeSendAsUseOwnSent(addresses: readonly string[]): Promise<void> {
  return storeAddressList('TervaloSendAsUseOwnSent', addresses)
}
