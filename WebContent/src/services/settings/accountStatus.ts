// The account's storage and message counters, and whether it may hold encrypted mailboxes.
import { processSessionReadStatus } from '../core/engine/account'
import { getTARNELClient } from '../core/tarnel'

export interface AccountStatus {
  mailboxSize: number
  mailboxQuota: number
  fileStorageSize: number
  fileStorageQuota: number
  messagesTotal: number
  messagesUnread: number
  encryptedMailboxesAllowed: boolean
}

const STATUS_ELEMENTS = new Set(['currentStatus', 'readStatus', 'accountStatus'])

export async function readSessionStatus(): Promise<AccountStatus> {
  const { data } = await getTARNELClient().request('readStatus')
  const status = processSessionReadStatus<AccountStatus>(data)
  status.encryptedMailboxesAllowed = false
  for (const element of data) {
    if (!STATUS_ELEMENTS.has(element._tagName)) continue
    for (const child of element._children ?? []) {
      if (child._tagName === 'EncryptedMailboxesAllowed') {
        status.encryptedMailboxesAllowed = (child._text ?? '').toUpperCase() === 'YES'
      }
    }
  }
  return status
}
