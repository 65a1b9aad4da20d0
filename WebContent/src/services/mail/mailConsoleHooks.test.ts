// The console's mail helpers against the simulated server.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { useMailStore } from '../../stores/mail'
import { useSignedInSimulator } from '../../testing/signedInSimulator'
import { openFolder } from './list/folders'
import { debugEmail, testMailboxSync } from './mailConsoleHooks'

const { signIn, requests } = useSignedInSimulator()

beforeEach(() => setActivePinia(createPinia()))

describe('testMailboxSync', () => {
  it('opens a mailbox that is not open for the exchange alone and closes it again', async () => {
    await signIn({ mailboxes: { INBOX: [{ subject: 'one' }] } })
    const result = await testMailboxSync()
    expect(result.data.length).toBeGreaterThan(0)
    expect(requests()[0]).toMatch(/^<folderOpen mailbox="INBOX" folder="INBOX-MM-1"/)
    expect(requests().slice(1)).toEqual([
      '<mailboxSync folder="INBOX-MM-1" syncID="0" clientID="test-client" limit="50"/>',
      '<folderClose folder="INBOX-MM-1"/>',
    ])
  })

  it('uses an open mailbox and the stored client id, and leaves the mailbox open', async () => {
    await signIn({ mailboxes: { Work: [] } })
    await openFolder('Work')
    localStorage.setItem('tervalo-sync-clientID', 'client-7')
    await testMailboxSync('Work', '0')
    expect(requests().slice(1)).toEqual(['<mailboxSync folder="Work-MM-1" syncID="0" clientID="client-7" limit="50"/>'])
  })
})

it('debugEmail answers the selected message, or nothing', async () => {
  const mail = useMailStore()
  expect(debugEmail()).toBeUndefined()
  mail.emails = [{ uid: '4', folder: 'INBOX', subject: 'hello' } as never]
  mail.selectEmail('4', 'INBOX')
  expect(debugEmail()).toMatchObject({ uid: '4', subject: 'hello' })
})
