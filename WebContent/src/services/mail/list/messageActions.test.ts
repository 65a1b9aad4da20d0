// Moving, deleting and redirecting messages against the simulated server.
import { describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { deleteMessages, moveMessages, redirectMessage } from './messageActions'
import { markMessagesRead } from './readState'

const { sim, signIn, requests } = useSignedInSimulator()

const three = () => [{ subject: 'one' }, { subject: 'two' }, { subject: 'three' }]
const subjects = (path: string) => sim.mailbox(USER, path)!.messages.map((message) => message.subject)

describe('deleting messages', () => {
  it.each([
    [
      'moves them to the trash the preference names',
      'Papierkorb',
      'INBOX',
      '<messageMove folder="INBOX-MM-1" targetMailbox="Papierkorb"><UID>3</UID><UID>1</UID></messageMove>',
    ],
    [
      'removes them for good in that trash',
      'Papierkorb',
      'Papierkorb',
      '<messageRemove folder="Papierkorb-MM-1"><UID>3</UID><UID>1</UID></messageRemove>',
    ],
    [
      'moves them to "Trash" when the preference is empty',
      '',
      'INBOX',
      '<messageMove folder="INBOX-MM-1" targetMailbox="Trash"><UID>3</UID><UID>1</UID></messageMove>',
    ],
  ])('%s', async (_, trash, mailbox, request) => {
    await signIn({ prefs: { TrashBox: trash }, mailboxes: { INBOX: three(), Papierkorb: three(), Trash: [] } })
    await deleteMessages(mailbox, ['3', '1'])

    expect(requests().slice(1)).toEqual([request])
    expect(subjects(mailbox)).toEqual(['two'])
  })
})

describe('moving messages', () => {
  it('moves them in one request, in the given order', async () => {
    await signIn({ mailboxes: { INBOX: three(), Archive: [] } })
    await moveMessages('INBOX', 'Archive', ['2', '3'])

    expect(requests().slice(1)).toEqual(['<messageMove folder="INBOX-MM-1" targetMailbox="Archive"><UID>2</UID><UID>3</UID></messageMove>'])
    expect(subjects('INBOX')).toEqual(['one'])
    expect(subjects('Archive')).toEqual(['two', 'three'])
  })

  it('sends nothing for an empty list, to move or to delete', async () => {
    await signIn({ mailboxes: { INBOX: three(), Archive: [] } })
    await moveMessages('INBOX', 'Archive', [])
    await deleteMessages('INBOX', [])
    expect(requests().slice(1)).toEqual([])
  })

  it("rejects with the server's text and leaves the messages where they are", async () => {
    await signIn({ mailboxes: { INBOX: three() } })
    await expect(moveMessages('INBOX', 'Nowhere', ['1'])).rejects.toThrow('Mailbox Nowhere does not exist')
    expect(subjects('INBOX')).toEqual(['one', 'two', 'three'])
  })
})

it.each([
  ['moving', () => moveMessages('INBOX', 'Archive', [])],
  ['deleting', () => deleteMessages('INBOX', [])],
  ['marking read', () => markMessagesRead('INBOX', [])],
])('%s no message sends no request', async (_, change) => {
  await signIn({ mailboxes: { INBOX: three(), Archive: [] } })
  await change()
  expect(requests()).toEqual([])
})

describe('redirecting a message', () => {
  it('names every address in its own element, escaped', async () => {
    await signIn({ mailboxes: { INBOX: three() } })
    await redirectMessage('INBOX', '2', ['bo@example.test', '"Cy & Co" <cy@example.test>'])

    expect(requests().slice(1)).toEqual([
      '<messageRedirect folder="INBOX-MM-1" UID="2"><To>bo@example.test</To><To>&quot;Cy &amp; Co&quot; &lt;cy@example.test&gt;</To></messageRedirect>',
    ])
    expect(sim.redirects(USER)).toEqual([{ mailbox: 'INBOX', uid: 2, to: ['bo@example.test', '"Cy & Co" <cy@example.test>'] }])
  })
})
