import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, poll, post, useSimulator } from './helpers.mjs'

const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
const unescape = (text) => text.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&apos;/g, "'").replace(/&amp;/g, '&')

function searchStart(query) {
  const json = JSON.stringify({ sessionid: 'x', setName: 'search_1_abcdef', query })
  return `<TARNEL><taskStart programName="multimailboxsearch" id="req_1"><param>${escape(json)}</param></taskStart></TARNEL>`
}

/** Every event the session's poll delivers from `ackSeq` on: [{tag, attrs text, payload}], and the last sequence number. */
async function events(sim, urlID, ackSeq = 0) {
  const { text } = await poll(sim, urlID, ackSeq, 2)
  const list = [...text.matchAll(/<(taskCreated|taskEvent)([^>]*?)(?:\/>|>([^<]*)<\/\1>)/g)].map(([, tag, attrs, body]) => ({
    tag,
    attrs: attrs.trim(),
    payload: body ? JSON.parse(unescape(body)) : null,
  }))
  return { list, seq: Number(/respSeq="(\d+)"/.exec(text)?.[1] ?? 0) }
}

const MAILBOXES = {
  INBOX: [
    { uid: 4, subject: 'Quarterly report', from: 'Ann <ann@x>', to: ['me@x'], date: '20231114T221320', flags: ['Seen'], size: 2048 },
    { uid: 7, subject: 'Lunch', from: 'Bo <bo@x>', body: 'about the report', flags: ['Flagged'],
      attachments: [{ filename: 'Menu.PDF', content: 'soup of the day' }] },
  ],
  Archive: [{ uid: 2, subject: 'Old report', from: 'Cy <cy@x>', flags: [] }],
  Empty: [],
}

async function signedIn(sim, search = {}) {
  sim.addUser({ userName: 'anna', password: 'secret', mailboxes: MAILBOXES })
  sim.configure({ programs: ['multimailboxsearch'], search })
  const { urlID } = await login(sim, 'anna', 'secret')
  return urlID
}

describe('multi-mailbox search', () => {
  const sim = useSimulator()

  it('announces the task, counts the hits per mailbox, finishes, and hands the hits out by range', async () => {
    const urlID = await signedIn(sim)
    const { text } = await post(sim, urlID, searchStart({ filter: 'REPORT', filterField: '', mailbox: ['$AllMail'] }))
    assert.match(text, /<taskStarted taskID="1" programName="multimailboxsearch" id="req_1"\/>/)
    const started = await events(sim, urlID)
    assert.deepEqual(
      started.list.map((event) => [event.tag, event.attrs, event.payload]),
      [
        ['taskCreated', 'taskRef="1" programName="multimailboxsearch"', null],
        ['taskEvent', 'taskRef="1" eventName="reportSearchResult"', { mailbox: 'INBOX', count: 2 }],
        ['taskEvent', 'taskRef="1" eventName="reportSearchResult"', { nextMailbox: 'Archive' }],
        ['taskEvent', 'taskRef="1" eventName="reportSearchResult"', { mailbox: 'Archive', count: 1 }],
        ['taskEvent', 'taskRef="1" eventName="reportSearchResult"', { nextMailbox: 'Empty' }],
        ['taskEvent', 'taskRef="1" eventName="reportSearchResult"', { finished: true }],
      ],
    )

    await post(sim, urlID, '<TARNEL><taskSendEvent taskRef="1" eventName="getSearchResult" id="req_2"><subKey key="start">1</subKey><subKey key="length">5</subKey></taskSendEvent></TARNEL>')
    const [page] = (await events(sim, urlID, started.seq)).list
    assert.deepEqual(page.payload, {
      data: [
        { mailbox: 'INBOX', uid: 7, From: 'Bo <bo@x>', To: '', Subject: 'Lunch', Date: '20260101T120000', Size: 1000, FLAGS: 'Flagged' },
        { mailbox: 'Archive', uid: 2, From: 'Cy <cy@x>', To: '', Subject: 'Old report', Date: '20260101T120000', Size: 1000, FLAGS: '' },
      ],
      bottom: true,
    })
    assert.deepEqual(sim.sessions()[0].tasks[0].received, [{ eventName: 'getSearchResult', keys: { start: '1', length: '5' } }])
  })

  for (const [name, query, expected] of [
    ['by subject in the chosen mailboxes', { filter: 'report', filterField: 'Subject', mailbox: ['INBOX', 'Nowhere'] }, ['INBOX:4']],
    ['by flags, "!" negating one', { filter: '!Seen,$HasAttachment', filterField: 'FLAGS', mailbox: ['$AllMail'] }, ['INBOX:7']],
    ['by a date range', { filter: '20231101~20231130', filterField: 'Date', mailbox: ['$AllMail'] }, ['INBOX:4']],
    ['by attachment extension', { filter: 'doc,pdf', filterField: 'Attachment', mailbox: ['$AllMail'] }, ['INBOX:7']],
    ['by attachment content', { filter: 'SOUP', filterField: 'AttachmentContent', mailbox: ['$AllMail'] }, ['INBOX:7']],
    ['with a sender filter', { filter: 'report', filterField: '', mailbox: ['$AllMail'], fromFilter: 'cy@' }, ['Archive:2']],
  ]) {
    it(`searches ${name}`, async () => {
      const urlID = await signedIn(sim)
      await post(sim, urlID, searchStart(query))
      const { list, seq } = await events(sim, urlID)
      const counts = list.filter((event) => event.payload?.count).map((event) => [event.payload.mailbox, event.payload.count])
      const total = counts.reduce((sum, [, count]) => sum + count, 0)
      await post(sim, urlID, `<TARNEL><taskSendEvent taskRef="1" eventName="getSearchResult" id="req_2"><subKey key="start">0</subKey><subKey key="length">${total}</subKey></taskSendEvent></TARNEL>`)
      const { list: [page] } = await events(sim, urlID, seq)
      assert.deepEqual(page.payload.data.map((hit) => `${hit.mailbox}:${hit.uid}`), expected)
    })
  }

  it('lists the attachments of attachment hits, with the matching text', async () => {
    const urlID = await signedIn(sim)
    await post(sim, urlID, searchStart({ filter: 'soup', filterField: 'AttachmentContent', mailbox: ['INBOX'], msgFields: ['Subject'] }))
    const { seq } = await events(sim, urlID)
    await post(sim, urlID, '<TARNEL><taskSendEvent taskRef="1" eventName="getSearchResult" id="req_2"><subKey key="start">0</subKey><subKey key="length">1</subKey></taskSendEvent></TARNEL>')
    const { list: [page] } = await events(sim, urlID, seq)
    assert.deepEqual(page.payload.data, [
      { mailbox: 'INBOX', uid: 7, Subject: 'Lunch', attachments: [{ partId: '2', filename: 'Menu.PDF', size: 15, snippet: 'soup of the day' }] },
    ])
  })

  it('gives the reference in the answer, or nowhere, and reports nothing while held, when told to', async () => {
    let urlID = await signedIn(sim, { reference: 'answer', hold: true })
    const { text } = await post(sim, urlID, searchStart({ filter: 'x', mailbox: ['INBOX'] }))
    assert.match(text, /<taskStarted taskID="1" taskRef="1" programName="multimailboxsearch" id="req_1"\/>/)
    assert.deepEqual((await events(sim, urlID)).list, [])

    sim.reset()
    urlID = await signedIn(sim, { reference: 'none' })
    assert.doesNotMatch((await post(sim, urlID, searchStart({ filter: 'nothing like it', mailbox: ['INBOX'] }))).text, /taskRef/)
    assert.deepEqual((await events(sim, urlID)).list.map((event) => event.tag), ['taskEvent'])
  })

  it('kills a task, after which it takes no more events', async () => {
    const urlID = await signedIn(sim)
    await post(sim, urlID, searchStart({ filter: 'x', mailbox: ['INBOX'] }))
    assert.match((await post(sim, urlID, '<TARNEL><taskKill taskRef="1" id="req_2"/></TARNEL>')).text, /<response id="req_2"\/>/)
    assert.equal(sim.sessions()[0].tasks[0].killed, true)
    const again = await post(sim, urlID, '<TARNEL><taskSendEvent taskRef="1" eventName="getSearchResult" id="req_3"/></TARNEL>')
    assert.match(again.text, /errorText="Task not found"/)
    assert.match((await post(sim, urlID, '<TARNEL><taskKill taskRef="9" id="req_4"/></TARNEL>')).text, /errorText="Task not found"/)
  })
})
