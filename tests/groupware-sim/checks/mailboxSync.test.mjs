import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, mailboxes) {
  sim.addUser({ userName: 'anna', password: 'secret', mailboxes })
  const { urlID } = await login(sim, 'anna', 'secret')
  const send = (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
  await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="o"><field>FLAGS</field><field>Subject</field></folderOpen>')
  return send
}

const syncRequest = (syncID, limit = 2) => `<mailboxSync folder="INBOX-MM-1" syncID="${syncID}" clientID="web-1" limit="${limit}" id="s"/>`
const reports = (text) => [...text.matchAll(/<mailboxSyncReport ([^>]*?)\/?>/g)].map((match) => match[1].replace(/ id="s"/, ''))

describe('the mailbox delta request', () => {
  const sim = useSimulator()
  const inbox = [
    { subject: 'old', date: '20260101T080000' },
    { subject: 'new', date: '20260301T080000', flags: ['Seen'] },
    { subject: 'mid', date: '20260201T080000' },
  ]

  it('lists a mailbox newest first in pages from sync point 0, then only what changed since', async () => {
    const send = await signedIn(sim, { INBOX: inbox })
    const first = await send(syncRequest('0'))
    assert.deepEqual(reports(first), [
      'folder="INBOX-MM-1" mode="info" syncID="3.2" hasMore="yes"',
      'folder="INBOX-MM-1" mode="added" UID="2"',
      'folder="INBOX-MM-1" mode="added" UID="3"',
    ])
    assert.match(first, /UID="2" id="s"><FLAGS>Seen<\/FLAGS><Subject>new<\/Subject><\/mailboxSyncReport>/)
    // A message removed while the listing is paged does not shift what the next page holds.
    sim.expunge('anna', 'INBOX', [3])
    assert.deepEqual(reports(await send(syncRequest('3.2'))), ['folder="INBOX-MM-1" mode="info" syncID="3" hasMore="no"', 'folder="INBOX-MM-1" mode="added" UID="1"'])

    sim.setFlags('anna', 'INBOX', 1, ['Flagged'])
    sim.addMessages('anna', 'INBOX', [{ subject: 'newest', date: '20260401T080000' }])
    const delta = await send(syncRequest('3', 10))
    assert.deepEqual(reports(delta), [
      'folder="INBOX-MM-1" mode="info" syncID="6" hasMore="no"',
      'folder="INBOX-MM-1" mode="removed" UID="3"',
      'folder="INBOX-MM-1" mode="flagsUpdated" UID="1"',
      'folder="INBOX-MM-1" mode="added" UID="4"',
    ])
    assert.match(delta, /mode="flagsUpdated" UID="1" id="s"><FLAGS>Flagged<\/FLAGS>/)
    assert.deepEqual(reports(await send(syncRequest('6'))), ['folder="INBOX-MM-1" mode="info" syncID="6" hasMore="no"'])
  })

  it('pages the changes since a point in the order they happened', async () => {
    const send = await signedIn(sim, { INBOX: inbox })
    sim.addMessages('anna', 'INBOX', [{ subject: 'a' }, { subject: 'b' }, { subject: 'c' }])
    assert.deepEqual(reports(await send(syncRequest('3'))), [
      'folder="INBOX-MM-1" mode="info" syncID="5" hasMore="yes"',
      'folder="INBOX-MM-1" mode="added" UID="4"',
      'folder="INBOX-MM-1" mode="added" UID="5"',
    ])
    assert.deepEqual(reports(await send(syncRequest('5'))), ['folder="INBOX-MM-1" mode="info" syncID="6" hasMore="no"', 'folder="INBOX-MM-1" mode="added" UID="6"'])
  })

  it('answers as configured: the info element last, UIDs as origUID', async () => {
    const send = await signedIn(sim, { INBOX: inbox.slice(0, 1) })
    sim.configure({ mailboxSync: { infoLast: true, uidAttribute: 'origUID' } })
    assert.deepEqual(reports(await send(syncRequest('0'))), ['folder="INBOX-MM-1" mode="added" origUID="1"', 'folder="INBOX-MM-1" mode="info" syncID="1" hasMore="no"'])
  })

  it('refuses a sync point it never gave, a missing client id and a closed folder', async () => {
    const send = await signedIn(sim, { INBOX: inbox })
    assert.match(await send(syncRequest('99')), /errorText="Invalid syncID"/)
    assert.match(await send(syncRequest('abc')), /errorText="Invalid syncID"/)
    assert.match(await send('<mailboxSync folder="INBOX-MM-1" syncID="0" limit="500" id="s"/>'), /errorText="Parameter clientID is missing"/)
    assert.match(await send('<mailboxSync folder="Work-MM-1" syncID="0" clientID="c" id="s"/>'), /errorText="Folder Work-MM-1 is not open"/)
  })

  it('lets a configured refusal pass the given number of matching requests first', async () => {
    const send = await signedIn(sim, { INBOX: inbox })
    sim.configure({ requestFaults: [{ request: 'mailboxSync', skip: 1, errorText: 'Server busy' }] })
    assert.doesNotMatch(await send(syncRequest('0')), /errorText/)
    assert.match(await send(syncRequest('3.2')), /errorText="Server busy"/)
    assert.doesNotMatch(await send(syncRequest('3.2')), /errorText/)
  })
})
