// Opening and closing mailboxes against the simulated server.
import { describe, expect, it, vi } from 'vitest'
import { useSignedInSimulator } from '../../../testing/signedInSimulator'
import { runResets } from '../../core/resetRegistry'
import type { RequestResult, TARNELClient } from '../../core/tarnel'
import { closeFolder, getFolderHandle, getOpenFolder, getOpenFolders, openFolder, REOPEN_PAUSE_MS } from './folders'

const { sim, signIn, requests } = useSignedInSimulator()

const FIELDS =
  '<field>FLAGS</field><field>E-From</field><field>E-To</field><field>E-Cc</field><field>E-Bcc</field>' +
  '<field>Subject</field><field>INTERNALDATE</field><field>SIZE</field><field>X-Color</field><field>Content-Type</field>'
const OPEN_INBOX = `<folderOpen mailbox="INBOX" folder="INBOX-MM-1" sortField="INTERNALDATE" sortOrder="desc">${FIELDS}</folderOpen>`
const CLOSE_INBOX = '<folderClose folder="INBOX-MM-1"/>'
const WORK_SORTED_BY_SUBJECT =
  '<MailboxesSort><subKey key="Work"><subKey key="field">Subject</subKey><subKey key="order">asc</subKey></subKey></MailboxesSort>'

/** Records when each request of the client is sent. */
function timeRequests(client: TARNELClient): { name: string; at: number }[] {
  const sent: { name: string; at: number }[] = []
  const request = client.request.bind(client)
  vi.spyOn(client, 'request').mockImplementation((name, ...rest) => {
    sent.push({ name, at: performance.now() })
    return request(name, ...rest)
  })
  return sent
}

describe('opening a mailbox', () => {
  it('sends one folderOpen for calls made together, with the sort of the mailbox and the ten fields, and shares its record', async () => {
    await signIn({
      prefs: { MailboxesSort: WORK_SORTED_BY_SUBJECT },
      mailboxes: { Work: { uidValidity: 4242, syncID: '17', messages: [{}, {}, {}] } },
    })
    const [first, record, second] = await Promise.all([getFolderHandle('Work'), openFolder('Work'), getFolderHandle('Work')])

    expect([first, second]).toEqual(['Work-MM-1', 'Work-MM-1'])
    expect(record).toEqual({ handle: 'Work-MM-1', mailbox: 'Work', uidValidity: 4242, messageCount: 3, syncID: '17' })
    expect(requests()).toEqual([`<folderOpen mailbox="Work" folder="Work-MM-1" sortField="Subject" sortOrder="asc">${FIELDS}</folderOpen>`])
    expect(getOpenFolder('Work')).toEqual(record)
    expect(getOpenFolders().get('Work')).toEqual({ handle: 'Work-MM-1', mailbox: 'Work' })

    await expect(openFolder('Work')).resolves.toBe(record)
    expect(requests()).toHaveLength(1)
  })

  it('closes a handle the server still holds and opens it again after a pause', async () => {
    const client = await signIn()
    // A page that was reloaded left the mailbox open on the server.
    await client.request('folderOpen', { mailbox: 'INBOX', folder: 'INBOX-MM-1' })
    sim.clearLog()
    const sent = timeRequests(client)

    await expect(openFolder('INBOX')).resolves.toMatchObject({ handle: 'INBOX-MM-1', uidValidity: 1 })
    expect(requests()).toEqual([OPEN_INBOX, CLOSE_INBOX, OPEN_INBOX])
    expect(sent[2]!.at - sent[1]!.at).toBeGreaterThanOrEqual(REOPEN_PAUSE_MS - 1)
    expect(getOpenFolders().has('INBOX')).toBe(true)
  })

  it.each([
    [
      'an open refused twice as already opened',
      ['Folder INBOX-MM-1 has already been opened', 'Folder is already opened'],
      'Folder is already opened',
      [OPEN_INBOX, CLOSE_INBOX, OPEN_INBOX],
    ],
    ['any other refusal', ['Mailbox is locked'], 'Mailbox is locked', [OPEN_INBOX]],
  ])('rejects %s with its text and remembers nothing', async (_, refusals, text, sent) => {
    await signIn()
    sim.configure({ requestFaults: refusals.map((errorText) => ({ request: 'folderOpen', errorText })) })

    await expect(openFolder('INBOX')).rejects.toThrow(text)
    expect(requests()).toEqual(sent)
    expect(getOpenFolder('INBOX')).toBeUndefined()
    expect(getOpenFolders().size).toBe(0)
  })

  it.each([
    ['no init report', [], { uidValidity: 0, messageCount: 0 }],
    [
      'the first init report, with a count that is no number',
      [
        { _tagName: 'folderReport', mode: 'notify', UIDValidity: '5' },
        { _tagName: 'folderReport', mode: 'init', UIDValidity: '9', messages: 'many' },
        { _tagName: 'folderReport', mode: 'init', UIDValidity: '10', messages: '3', syncID: '4' },
      ],
      { uidValidity: 9, messageCount: 0 },
    ],
  ])('reads %s', async (_, data, expected) => {
    const client = await signIn()
    vi.spyOn(client, 'request').mockResolvedValue({ id: 'req_1', data } as RequestResult)
    const record = await openFolder('INBOX')
    expect(record).toEqual({ handle: 'INBOX-MM-1', mailbox: 'INBOX', ...expected })
  })
})

describe('closing a mailbox', () => {
  it('closes it on the server and forgets it; a mailbox that is not open sends nothing', async () => {
    const client = await signIn()
    await openFolder('INBOX')
    await closeFolder('INBOX')
    await closeFolder('INBOX')

    expect(requests()).toEqual([OPEN_INBOX, CLOSE_INBOX])
    expect(getOpenFolders().size).toBe(0)
    expect(getOpenFolder('INBOX')).toBeUndefined()
    expect(sim.session(client.getSessionId())!.openFolders).toEqual([])
  })

  it('keeps the mailbox open when the server refuses the close', async () => {
    await signIn()
    await openFolder('INBOX')
    sim.configure({ requestFaults: [{ request: 'folderClose', errorText: 'Folder is busy' }] })

    await expect(closeFolder('INBOX')).rejects.toThrow('Folder is busy')
    expect(getOpenFolders().get('INBOX')).toEqual({ handle: 'INBOX-MM-1', mailbox: 'INBOX' })
    expect(getOpenFolder('INBOX')).toBeDefined()
  })
})

describe('logging out', () => {
  it('forgets the open mailboxes, also one whose open was still on its way', async () => {
    await signIn({ mailboxes: { Work: [] } })
    await openFolder('INBOX')
    const late = openFolder('Work')
    await runResets()
    await expect(late).resolves.toMatchObject({ handle: 'Work-MM-1' })

    expect(getOpenFolders().size).toBe(0)
    expect(getOpenFolder('INBOX')).toBeUndefined()
    expect(getOpenFolder('Work')).toBeUndefined()
  })
})
