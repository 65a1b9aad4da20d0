import { beforeAll, describe, expect, it, vi } from 'vitest'
import { engineForTests } from '../../testing/engine'
import { readSessionStatus } from './accountStatus'
import type { Engine } from '../core/engine/engine'
import { initTARNELClient, type TARNELClient, type TARNELElement } from '../core/tarnel'

const engine = vi.hoisted(() => ({ current: null as unknown }))
vi.mock('../core/engine/engine', async (original) => ({
  ...(await original<typeof import('../core/engine/engine')>()),
  getEngine: () => engine.current,
}))

const COUNTERS = { mailboxSize: 10, mailboxQuota: 100, fileStorageSize: 0, fileStorageQuota: 0, messagesTotal: 3, messagesUnread: 1 }

beforeAll(async () => {
  engine.current = await engineForTests({ processSessionReadStatus: () => JSON.stringify(COUNTERS) } as Partial<Engine>)
})

function answering(data: TARNELElement[]) {
  const client: TARNELClient = initTARNELClient({ baseUrl: 'https://mail.example.test' })
  client.request = (async () => ({ id: 'req_1', data })) as TARNELClient['request']
}

describe('the account status', () => {
  it.each([
    ['yes in any case', [{ _tagName: 'EncryptedMailboxesAllowed', _text: 'yes' }], true],
    [
      'the later of two',
      [
        { _tagName: 'EncryptedMailboxesAllowed', _text: 'YES' },
        { _tagName: 'EncryptedMailboxesAllowed', _text: 'NO' },
      ],
      false,
    ],
    ['missing', [], false],
  ])('allows encrypted mailboxes when the flag is %s', async (_, children, expected) => {
    answering([
      { _tagName: 'readStatus', id: 'req_1', mailboxSize: '10', mailboxQuota: '100', messagesTotal: '3', messagesUnread: '1', _children: children },
    ])
    const status = await readSessionStatus()
    expect(status).toMatchObject({ mailboxSize: 10, messagesUnread: 1, encryptedMailboxesAllowed: expected })
  })
})
