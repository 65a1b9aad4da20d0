import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { control, login, poll, post, useSimulator } from './helpers.mjs'

function fetchIndex(param) {
  const json = JSON.stringify({ sessionid: 'x', command: 'fetchIndex', ...param }).replace(/&/g, '&amp;').replace(/</g, '&lt;')
  return `<TARNEL><taskStart programName="multimailboxsearch" id="req_1"><param>${json}</param></taskStart></TARNEL>`
}

/** The payload of the first reportSearchResult event the session's poll delivers. */
async function indexData(sim, urlID) {
  const { text } = await poll(sim, urlID, 0, 2)
  const match = /<taskEvent taskRef="1" eventName="reportSearchResult">([^<]*)<\/taskEvent>/.exec(text)
  assert.ok(match, text)
  return JSON.parse(match[1].replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&apos;/g, "'").replace(/&amp;/g, '&'))
}

describe('mail index downloads and updates', () => {
  const sim = useSimulator()

  it('serves a stored file by its URI-encoded path, and 404 for others', async () => {
    sim.addUser({ userName: 'anna', password: 'secret' })
    const { urlID } = await login(sim, 'anna', 'secret')
    await control(sim, 'POST', 'files', { user: 'anna', path: 'private/my index/mail.db', base64: Buffer.from('bytes').toString('base64') })
    const found = await fetch(`${sim.url}/Session/${urlID}/DOWNLOAD/private/my%20index/mail.db`)
    assert.equal(found.status, 200)
    assert.equal(await found.text(), 'bytes')
    assert.equal((await fetch(`${sim.url}/Session/${urlID}/DOWNLOAD/private/other.db`)).status, 404)
    assert.equal((await fetch(`${sim.url}/Session/nope/DOWNLOAD/private/my%20index/mail.db`)).status, 404)
  })

  it('answers fetchIndex with the rows above the highest known UID and the UIDs that are gone', async () => {
    sim.addUser({
      userName: 'anna',
      password: 'secret',
      mailboxes: {
        INBOX: [
          { uid: 1, subject: 'old' },
          { uid: 5, subject: 'new', from: 'Ann <ann@x>', date: '20231114T221320', flags: ['Seen'], body: 'hello', attachments: [{ filename: 'a.PDF', content: 'pdf text' }] },
        ],
        'Work:2026': [{ uid: 3, subject: 'w' }],
      },
    })
    sim.configure({ programs: ['multimailboxsearch'] })
    const { urlID } = await login(sim, 'anna', 'secret')
    await post(sim, urlID, fetchIndex({ sinceUID: 'INBOX:1|Work:2026:3', knownUIDs: 'INBOX:1,2|Work:2026:3' }))
    const payload = await indexData(sim, urlID)
    assert.equal(payload.type, 'indexData')
    assert.deepEqual(payload.data.deleted, { INBOX: [2] })
    assert.deepEqual(Object.keys(payload.data.added), ['INBOX'])
    assert.deepEqual(payload.data.added.INBOX, [
      {
        uid: 5, date: 1700000000, subject: 'new', sender: 'Ann <ann@x>', recipient: '', cc: '', body: 'hello',
        attachments: 'a.PDF', attachment_content: 'pdf text', flags: 'Seen', size: 1000,
        attachment_details: [{ filename: 'a.PDF', extension: 'pdf', content: 'pdf text' }],
      },
    ])
  })

  it('names a file for the added rows, or sends the update as text, when told to', async () => {
    sim.addUser({ userName: 'anna', password: 'secret', mailboxes: { INBOX: [{ uid: 2, subject: 's' }] } })
    sim.configure({ programs: ['multimailboxsearch'], mailIndex: { addedFile: true, dataAsText: true } })
    const { urlID } = await login(sim, 'anna', 'secret')
    await post(sim, urlID, fetchIndex({ sinceUID: 'INBOX:1', knownUIDs: 'INBOX:1' }))
    const payload = await indexData(sim, urlID)
    assert.deepEqual(JSON.parse(payload.data), { deleted: { INBOX: [1] }, addedFile: 'index/added.json' })
    const file = await fetch(`${sim.url}/Session/${urlID}/DOWNLOAD/private/index/added.json`)
    assert.deepEqual(Object.keys((await file.json()).added), ['INBOX'])
  })
})
