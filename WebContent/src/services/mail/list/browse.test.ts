// Listing message summaries against the simulated server.
import { describe, expect, it } from 'vitest'
import { useSignedInSimulator } from '../../../testing/signedInSimulator'
import { browseFolder, resolveMessageFlags } from './browse'
import { openFolder } from './folders'

const { sim, signIn, requests } = useSignedInSimulator()

const INBOX = [
  {
    uid: 11,
    from: 'Ann Lee <ann@example.test>',
    to: ['bo@example.test'],
    subject: 'Quarterly',
    date: '20260118T201547',
    size: 2048,
    flags: ['Seen', 'Flagged'],
    contentType: 'multipart/mixed; boundary=x',
  },
  // No sender, no subject and no size: the server's placeholder for a message it cannot list.
  { uid: 12, from: '', subject: '', date: '20260117T100000', size: 0 },
  { uid: 13, from: 'cy@example.test', subject: 'Older', date: '20260116T090000', size: 10 },
]

describe('listing a mailbox', () => {
  it("asks for the first page of 50 and answers the summaries in the server's order, without placeholders", async () => {
    await signIn({ mailboxes: { INBOX } })
    const summaries = await browseFolder('INBOX')

    expect(requests()[1]).toBe('<folderBrowse folder="INBOX-MM-1"><index from="0" till="49"/></folderBrowse>')
    expect(summaries.map((summary) => summary.uid)).toEqual(['11', '13'])
    expect(summaries[0]).toMatchObject({
      folder: 'INBOX',
      from: 'Ann Lee <ann@example.test>',
      to: 'bo@example.test',
      subject: 'Quarterly',
      size: 2048,
      flags: ['Seen', 'Flagged'],
      read: true,
      flagged: true,
      hasAttachment: true,
    })
    expect(summaries[0]!.date).toEqual(new Date(2026, 0, 18, 20, 15, 47))
    expect(summaries[1]).toMatchObject({ read: false, flagged: false, hasAttachment: false })
  })

  it('asks for the window it is given, in an open mailbox without opening it again', async () => {
    await signIn({ mailboxes: { INBOX } })
    await openFolder('INBOX')
    const summaries = await browseFolder('INBOX', { from: 2, till: 5 })

    expect(requests().slice(1)).toEqual(['<folderBrowse folder="INBOX-MM-1"><index from="2" till="5"/></folderBrowse>'])
    expect(summaries.map((summary) => summary.subject)).toEqual(['Older'])
  })

  it("rejects with the server's text for a mailbox that does not exist, and for a handle the server forgot", async () => {
    const client = await signIn()
    await expect(browseFolder('Gone')).rejects.toThrow('Mailbox Gone does not exist')

    await openFolder('INBOX')
    // A restarted server session no longer knows the handle this page still lists.
    await client.request('folderClose', { folder: 'INBOX-MM-1' })
    await expect(browseFolder('INBOX')).rejects.toThrow('Folder INBOX-MM-1 is not open')
    expect(sim.session(client.getSessionId())!.openFolders).toEqual([])
  })
})

describe('resolving flags', () => {
  it('drops the entries that name a removed flag and keeps the rest in order', async () => {
    expect(resolveMessageFlags(['Seen', '-Seen', '$label1', 'Seen'])).toEqual(['Seen', '$label1', 'Seen'])
  })
})
