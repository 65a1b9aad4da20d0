// Marking messages read and unread: on the server, and through the desktop
// program's flag command for mailboxes of the native IMAP mode.
import { afterEach, describe, expect, it } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { markMessagesRead, markMessagesUnread, nativeMailboxOf } from './readState'

const { sim, signIn, requests } = useSignedInSimulator()

afterEach(removeNativeBridge)

describe('marking messages on the server', () => {
  it('marks all of them with one request each way', async () => {
    await signIn({ mailboxes: { INBOX: [{ flags: ['Flagged'] }, { flags: ['Seen'] }, { flags: ['Seen'] }] } })
    await markMessagesRead('INBOX', ['1'])
    await markMessagesUnread('INBOX', ['2', '3'])

    expect(requests().slice(1)).toEqual([
      '<messageMark folder="INBOX-MM-1" flags="Read"><UID>1</UID></messageMark>',
      '<messageMark folder="INBOX-MM-1" flags="Unread"><UID>2</UID><UID>3</UID></messageMark>',
    ])
    expect(sim.mailbox(USER, 'INBOX')!.messages.map((message) => message.flags)).toEqual([['Flagged', 'Seen'], [], []])
  })

  it("rejects with the server's text", async () => {
    await signIn()
    sim.configure({ requestFaults: [{ request: 'messageMark', errorText: 'Mailbox is read-only' }] })
    await expect(markMessagesRead('INBOX', ['1'])).rejects.toThrow('Mailbox is read-only')
  })
})

describe('marking messages of an IMAP account', () => {
  const LISTED = [
    { uid: '7', flags: [] },
    { uid: '9', flags: ['Seen', 'Flagged', 'Recent', '$work'] },
  ]

  function desktopProgram(failSet?: string) {
    return installNativeBridge({
      imap_list_messages: () => LISTED,
      imap_set_flags: () => {
        if (failSet) throw failSet
        return null
      },
    })
  }

  it.each([
    ['read', markMessagesRead, [['Seen'], ['Seen', 'Flagged', '$work']]],
    ['unread', markMessagesUnread, [[], ['Flagged', '$work']]],
  ])('marks them %s one after the other, keeping their other flags, and sends no protocol request', async (_, mark, flags) => {
    await signIn()
    const invoke = desktopProgram()
    await mark('__imap__/acc1/Work/Projects', ['7', '9'])

    expect(invoke.mock.calls).toEqual([
      ['imap_list_messages', { accountId: 'acc1', mailbox: 'Work/Projects', limit: 999999 }],
      ['imap_set_flags', { accountId: 'acc1', mailbox: 'Work/Projects', uid: '7', flags: flags[0] }],
      ['imap_set_flags', { accountId: 'acc1', mailbox: 'Work/Projects', uid: '9', flags: flags[1] }],
    ])
    expect(requests()).toEqual([])
  })

  it("rejects with the command's text", async () => {
    await signIn()
    desktopProgram('SELECT: Mailbox does not exist')
    await expect(markMessagesRead('__imap__/acc1/Gone', ['7'])).rejects.toThrow('SELECT: Mailbox does not exist')
  })

  it.each([
    ['__imap__/acc1/INBOX', { accountId: 'acc1', mailbox: 'INBOX' }],
    ['__imap__/acc1/Work/Projects', { accountId: 'acc1', mailbox: 'Work/Projects' }],
    ['__imap__/acc1', undefined],
    ['INBOX/__imap__/acc1/INBOX', undefined],
  ])('reads %s as an IMAP mailbox path or not', (path, expected) => {
    expect(nativeMailboxOf(path)).toEqual(expected)
  })
})
