// The mailbox tree and the folder-event registry against the simulated server,
// with the real engine nesting the tree and reading the reports.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { until } from '../../../testing/simulator'
import { openFolder } from '../list'
import type { TARNELClient } from '../../core/tarnel'
import { cleanupFolderSync, loadMailboxTree, onMailboxModified, registerFolderSync, type FolderChange, type MailboxNode } from '.'

const { sim, signIn, requests } = useSignedInSimulator()

afterEach(() => vi.useRealTimers())

const BOB = 'bob@example.test'

function outline(nodes: readonly MailboxNode[]): unknown[] {
  return nodes.map((node) => (node.children.length ? [node.path, outline(node.children)] : node.path))
}

describe('the mailbox tree', () => {
  it("nests the own mail mailboxes with the special ones first and leaves out other users' and groupware mailboxes", async () => {
    await signIn({
      prefs: { InboxDisplay: 'Posteingang', NotesBox: 'Notizen' },
      mailboxes: {
        INBOX: [{ subject: 'a' }, { subject: 'b', flags: ['Seen'] }],
        Archive: [],
        'Archive/2024': [],
        'Archive/2024/Q1': [],
        'Archive/2024/Q1/Jan': [],
        'Sent Items': [],
        Drafts: [],
        Trash: [],
        Contacts: { mailboxClass: 'IPF.Contact' },
        Kalender: { mailboxClass: 'IPF.Appointment' },
        Notizen: [],
        'Notizen/Alt': [],
      },
    })
    const tree = await loadMailboxTree()
    expect(outline(tree)).toEqual([
      'INBOX',
      'Drafts',
      'Sent Items',
      'Trash',
      ['Archive', [['Archive/2024', [['Archive/2024/Q1', ['Archive/2024/Q1/Jan']]]]]],
    ])
    expect(tree[0]).toMatchObject({ name: 'Posteingang', type: 'inbox', messages: 2, unseen: 1, encrypted: false })
    expect(tree.find((node) => node.path === 'Sent Items')).toMatchObject({ type: 'sent', name: 'Outbox' })
    expect(requests().slice(0, 4)).toEqual([
      '<mailboxList filter="%" pureFolder="yes"/>',
      '<mailboxList filter="%/%" pureFolder="yes"/>',
      '<mailboxList filter="%/%/*" pureFolder="yes"/>',
      '<mailboxSubList/>',
    ])
  })

  it('lists subscribed folders under "Shared Folders" by owner, completes a bare owner with the user\'s domain and drops a stale subscription', async () => {
    sim.addUser({ userName: BOB, password: 'x', mailboxes: { Shared: { acl: { [USER]: 'lr' }, messages: [{ subject: 'new' }] } } })
    await signIn({ mailboxSubscriptions: ['~bob/Shared', '~carl@example.test/Gone'] })
    const tree = await loadMailboxTree()
    const shared = tree[tree.length - 1]!
    expect(shared).toMatchObject({ name: 'Shared Folders', path: '$shared$', type: 'shared-root', isSharedRoot: true, unseen: 1 })
    expect(shared.children).toEqual([
      {
        name: 'bob',
        path: `$shared:${BOB}$`,
        messages: 0,
        unseen: 1,
        mailboxClass: '',
        type: 'shared-owner',
        owner: BOB,
        isOwnerNode: true,
        children: [{ name: 'Shared', path: `~${BOB}/Shared`, messages: 1, unseen: 1, mailboxClass: '', type: 'folder', owner: BOB, children: [] }],
      },
    ])
    expect(requests()).toContain(`<mailboxList filter="~${BOB}/Shared" pureFolder="no"/>`)
    expect(requests().filter((request) => request.startsWith('<mailboxSubUpdate'))).toEqual([
      '<mailboxSubUpdate><mailboxSubscription mailbox="~carl@example.test/Gone" mode="remove"/></mailboxSubUpdate>',
    ])
    expect(sim.subscriptions(USER).mailboxes).toEqual(['~bob/Shared'])
  })

  it('has no shared branch without subscriptions, and fails when the own list cannot be read', async () => {
    await signIn()
    expect(outline(await loadMailboxTree())).toEqual(['INBOX'])
    sim.configure({ requestFaults: [{ request: 'mailboxList', attrs: { filter: '%/%' }, errorText: 'Mailbox list failed' }] })
    await expect(loadMailboxTree()).rejects.toThrow('Mailbox list failed')
  })

  it('keeps the first two levels when the listing of the deeper ones is refused', async () => {
    await signIn({ mailboxes: { INBOX: [], A: [], 'A/B': [], 'A/B/C': [] } })
    sim.configure({ requestFaults: [{ request: 'mailboxList', attrs: { filter: '%/%/*' }, errorText: 'Mailbox list failed' }] })
    expect(outline(await loadMailboxTree())).toEqual(['INBOX', ['A', ['A/B']]])
  })
})

describe('folder events of a registered handle', () => {
  let client: TARNELClient

  async function openInbox() {
    client = await signIn({
      mailboxes: {
        INBOX: [
          { uid: 1, subject: 'one' },
          { uid: 2, subject: 'two' },
        ],
      },
    })
    sim.configure({ pollMaxWaitMs: 50 })
    const { handle } = await openFolder('INBOX')
    const seen: string[] = []
    const record = (label: string) => (change: FolderChange | string) =>
      seen.push(typeof change === 'string' ? `${label} ${change}` : `${label} ${change.uid} ${change.mode}`)
    registerFolderSync(handle, 'INBOX', { onAdded: record('added'), onRemoved: record('removed'), onUpdated: record('updated') })
    return { handle, seen }
  }

  const folderSyncs = () => requests().filter((request) => request.startsWith('<folderSync'))

  it('gathers "notify" reports within 200 ms into one folderSync and hands each change to its callback', async () => {
    const { handle, seen } = await openInbox()
    sim.addMessages(USER, 'INBOX', [{ uid: 3, subject: 'three' }])
    sim.expunge(USER, 'INBOX', [1])
    sim.setFlags(USER, 'INBOX', 2, ['Seen'])
    sim.clearLog()
    for (let i = 0; i < 3; i++) client.dispatchAsync({ _tagName: 'folderReport', folder: handle, mode: 'notify' })
    await until(() => seen.length === 3)
    expect(folderSyncs()).toEqual([`<folderSync folder="${handle}" limit="300"/>`])
    expect(seen).toEqual(['removed 1', 'updated 2 updated', 'added 3 added'])
  })

  it('passes direct reports on with the raw element, ignores other handles and survives a throwing callback', async () => {
    const { handle, seen } = await openInbox()
    const throwing = vi.fn(() => {
      throw new Error('view gone')
    })
    registerFolderSync('Other-MM-1', 'Other', { onRemoved: throwing })
    client.dispatchAsync({ _tagName: 'folderReport', folder: 'Other-MM-1', mode: 'removed', UID: '9' })
    client.dispatchAsync({ _tagName: 'folderReport', folder: 'Unknown-MM-1', mode: 'removed', UID: '8' })
    client.dispatchAsync({ _tagName: 'folderReport', folder: handle, mode: 'added', UID: '5' })
    client.dispatchAsync({ _tagName: 'folderReport', folder: handle, mode: 'attrsUpdated', uid: '2' })
    expect(throwing).toHaveBeenCalledWith('9')
    expect(seen).toEqual(['added 5 added', 'updated 2 attrsUpdated'])
  })

  it('keeps the list as it was when the folderSync fails, and a later notify syncs again', async () => {
    const { handle, seen } = await openInbox()
    sim.addMessages(USER, 'INBOX', [{ uid: 3 }])
    sim.configure({ requestFaults: [{ request: 'folderSync', errorText: 'busy' }] })
    client.dispatchAsync({ _tagName: 'folderReport', folder: handle, mode: 'notify' })
    await until(() => folderSyncs().length === 1)
    await new Promise((done) => setTimeout(done, 20))
    expect(seen).toEqual([])
    client.dispatchAsync({ _tagName: 'folderReport', folder: handle, mode: 'notify' })
    await until(() => seen.length === 1)
    expect(seen).toEqual(['added 3 added'])
  })

  it('turns a server mailboxModified, arriving by the long poll, into the page event with its counts', async () => {
    await openInbox()
    const heard: unknown[] = []
    const stop = onMailboxModified((...args) => heard.push(args))
    client.startAsyncPoll()
    sim.queueEvent({ user: USER, xml: '<mailboxModified mailbox="Archive" Messages="12" Unseen="x"/>' })
    sim.queueEvent({ user: USER, xml: '<mailboxModified Messages="1"/>' })
    sim.queueEvent({ user: USER, xml: '<mailboxModified mailbox="INBOX" Messages="3" Unseen="1"/>' })
    await until(() => heard.length === 2)
    stop()
    expect(heard).toEqual([
      ['Archive', 12, undefined],
      ['INBOX', 3, 1],
    ])
  })

  it('hears nothing after the "folderSync" reset', async () => {
    const { handle, seen } = await openInbox()
    cleanupFolderSync()
    client.dispatchAsync({ _tagName: 'folderReport', folder: handle, mode: 'added', UID: '7' })
    expect(seen).toEqual([])
  })
})
