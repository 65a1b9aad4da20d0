import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, poll, post, useSimulator } from './helpers.mjs'

const SIGNED_MIME =
  '<MIME type="multipart" subtype="signed" Type-micalg="sha-256">' +
  '<MIME type="text" subtype="plain" partID="1">hello</MIME>' +
  '<MIME type="application" subtype="pkcs7-signature" partID="2" disposition="attachment"/></MIME>'

async function signedIn(sim, mailboxes) {
  sim.addUser({ userName: 'anna', password: 'secret', mailboxes })
  const { urlID } = await login(sim, 'anna', 'secret')
  return (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
}

describe('mailbox requests', () => {
  const sim = useSimulator()

  it('opens a mailbox once under a handle and reports its state', async () => {
    const send = await signedIn(sim, { Work: { uidValidity: 77, syncID: '5', messages: [{ subject: 'a' }, { subject: 'b' }] } })
    assert.match(
      await send('<folderOpen mailbox="Work" folder="Work-MM-1" id="r1"/>'),
      /<folderReport folder="Work-MM-1" mode="init" UIDValidity="77" messages="2" syncID="5" id="r1"\/><response id="r1"\/>/,
    )
    assert.match(await send('<folderOpen mailbox="Work" folder="Work-MM-1" id="r2"/>'), /errorText="Folder Work-MM-1 has already been opened"/)
    assert.match(await send('<folderOpen mailbox="Nope" folder="Nope-MM-1" id="r3"/>'), /errorText="Mailbox Nope does not exist"/)
    await send('<folderClose folder="Work-MM-1" id="r4"/>')
    assert.match(await send('<folderBrowse folder="Work-MM-1" id="r5"><index from="0" till="9"/></folderBrowse>'), /errorText="Folder Work-MM-1 is not open"/)
  })

  it('lists a window of summaries in the sort order of the open, with the fields it asked for', async () => {
    const send = await signedIn(sim, {
      INBOX: [
        { from: 'Ann Lee <ann@x>', subject: 'old', date: '20260101T080000', flags: ['Seen'] },
        { from: 'bo@y', to: ['Cy <cy@z>', 'dd@z'], subject: 'new', date: '20260301T080000', flags: ['Seen', 'Flagged'] },
        { subject: 'mid', date: '20260201T080000' },
      ],
    })
    await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" sortField="INTERNALDATE" sortOrder="desc" id="r1"><field>FLAGS</field><field>E-From</field><field>E-To</field><field>Subject</field></folderOpen>')
    const text = await send('<folderBrowse folder="INBOX-MM-1" id="r2"><index from="0" till="1"/></folderBrowse>')
    assert.match(
      text,
      /<folderReport folder="INBOX-MM-1" index="0" UID="2" id="r2"><FLAGS>Seen,Flagged<\/FLAGS><E-From>bo@y<\/E-From><E-To realName="Cy">cy@z<\/E-To><E-To>dd@z<\/E-To><Subject>new<\/Subject><\/folderReport><folderReport folder="INBOX-MM-1" index="1" UID="3" id="r2"><FLAGS\/><Subject>mid<\/Subject><\/folderReport><response id="r2"\/>/,
    )
  })

  it('reads a message, with the signer certificate only when asked for', async () => {
    const send = await signedIn(sim, {
      INBOX: [{ uid: 9, from: 'Ann <ann@x>', subject: 'signed', mime: SIGNED_MIME, smime: { subject: 'ann@x', commonName: 'Ann', base64: 'MIIB' } }],
    })
    await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="r1"/>')
    const plain = await send('<folderRead folder="INBOX-MM-1" UID="9" totalSizeLimit="10000000" id="r2"/>')
    assert.match(plain, /<folderMessage folder="INBOX-MM-1" UID="9" SIZE="1000" id="r2"><EMail><From realName="Ann">ann@x<\/From>/)
    assert.match(plain, /<SMIMESignature><x509 subject="ann@x"><subject><cn>Ann<\/cn><\/subject><\/x509><\/SMIMESignature>/)
    const withCertificate = await send('<folderRead folder="INBOX-MM-1" UID="9" x509="base64" totalSizeLimit="100000" id="r3"/>')
    assert.match(withCertificate, /<\/subject><base64>MIIB<\/base64><\/x509>/)
    assert.match(await send('<folderRead folder="INBOX-MM-1" UID="10" totalSizeLimit="10000000" id="r4"/>'), /errorText="Message 10 not found"/)
  })

  it('answers part contents up to the read size limit, the structure alone for 0, and refuses a read without a limit', async () => {
    const mime =
      '<MIME type="multipart" subtype="mixed"><MIME type="text" subtype="plain" partID="1">12345</MIME>' +
      '<MIME type="text" subtype="plain" partID="2" disposition="attachment" Disposition-filename="n.txt">67890</MIME></MIME>'
    const send = await signedIn(sim, { INBOX: [{ uid: 1, subject: 'parts', mime }] })
    await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="r1"/>')
    const contents = async (limit) => {
      const text = await send(`<folderRead folder="INBOX-MM-1" UID="1" totalSizeLimit="${limit}" id="r2"/>`)
      assert.match(text, /<MIME type="text" subtype="plain" partID="2" disposition="attachment" Disposition-filename="n.txt"/, 'the structure is always there')
      return [...text.matchAll(/partID="(\d)"[^>]*?(?:\/>|>([^<]*)<\/MIME>)/g)].map(([, part, content]) => `${part}:${content ?? ''}`)
    }
    assert.deepEqual(await contents(10000000), ['1:12345', '2:67890'])
    assert.deepEqual(await contents(9), ['1:12345', '2:'])
    assert.deepEqual(await contents(0), ['1:', '2:'])
    assert.match(await send('<folderRead folder="INBOX-MM-1" UID="1" id="r3"/>'), /errorText="Parameter totalSizeLimit is missing"/)
    assert.match(await send('<folderRead folder="INBOX-MM-1" UID="1" totalSizeLimit="-1" id="r4"/>'), /errorText="Invalid totalSizeLimit -1"/)
  })

  it('marks, moves, copies, removes and redirects messages', async () => {
    const send = await signedIn(sim, { INBOX: [{ subject: 'one' }, { subject: 'two', flags: ['Seen'] }, { subject: 'three' }], Trash: [] })
    await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="r1"/>')
    await send('<messageMark folder="INBOX-MM-1" flags="Read" id="r2"><UID>1</UID><UID>44</UID></messageMark>')
    await send('<messageMark folder="INBOX-MM-1" flags="Unread" id="r3"><UID>2</UID></messageMark>')
    await send('<messageMark folder="INBOX-MM-1" flags="$label1" id="r4"><UID>3</UID></messageMark>')
    await send('<messageMark folder="INBOX-MM-1" flags="$label1" mode="delete" id="r5"><UID>3</UID></messageMark>')
    await send('<messageMark folder="INBOX-MM-1" flags="Flagged" id="r6"><UID>3</UID></messageMark>')
    assert.deepEqual(sim.mailbox('anna', 'INBOX').messages.map((m) => m.flags), [['Seen'], [], ['Flagged']])

    assert.match(await send('<messageRedirect folder="INBOX-MM-1" UID="1" id="r7"><To>bo@y</To><To>Cy &lt;cy@z&gt;</To></messageRedirect>'), /<response id="r7"\/>/)
    assert.deepEqual(sim.redirects('anna'), [{ mailbox: 'INBOX', uid: 1, to: ['bo@y', 'Cy <cy@z>'] }])

    await send('<messageCopy folder="INBOX-MM-1" targetMailbox="Trash" id="r8"><UID>1</UID></messageCopy>')
    await send('<messageMove folder="INBOX-MM-1" targetMailbox="Trash" id="r9"><UID>2</UID></messageMove>')
    assert.match(await send('<messageMove folder="INBOX-MM-1" targetMailbox="Gone" id="r10"><UID>3</UID></messageMove>'), /errorText="Mailbox Gone does not exist"/)
    await send('<messageRemove folder="INBOX-MM-1" id="r11"><UID>3</UID></messageRemove>')
    assert.deepEqual(sim.mailbox('anna', 'INBOX').messages.map((m) => m.subject), ['one'])
    assert.deepEqual(sim.mailbox('anna', 'Trash').messages.map((m) => [m.uid, m.subject]), [[1, 'one'], [2, 'two']])
  })

  it('tells every session of the owner the new counts of each mailbox a change alters, and nothing when none changes', async () => {
    const send = await signedIn(sim, { INBOX: [{ subject: 'one' }, { subject: 'two', flags: ['Seen'] }, { subject: 'three' }], Trash: [] })
    const other = (await login(sim, 'anna', 'secret')).urlID
    sim.configure({ pollMaxWaitMs: 50 })
    let acknowledged = 0
    const notices = async () => {
      const { text } = await poll(sim, other, acknowledged)
      acknowledged = Number(/respSeq="(\d+)"/.exec(text)[1])
      return [...text.matchAll(/<mailboxModified [^>]*\/>/g)].map(([element]) => element)
    }
    await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="r1"/>')
    const steps = [
      ['<messageMark folder="INBOX-MM-1" flags="Read" id="r2"><UID>1</UID><UID>3</UID></messageMark>', ['INBOX" Messages="3" Unseen="0']],
      ['<messageMark folder="INBOX-MM-1" flags="Read" id="r3"><UID>1</UID></messageMark>', []],
      ['<messageMark folder="INBOX-MM-1" flags="Flagged" id="r4"><UID>2</UID></messageMark>', []],
      ['<messageMark folder="INBOX-MM-1" flags="Unread" id="r5"><UID>2</UID></messageMark>', ['INBOX" Messages="3" Unseen="1']],
      ['<messageMove folder="INBOX-MM-1" targetMailbox="Trash" id="r6"><UID>2</UID></messageMove>', ['INBOX" Messages="2" Unseen="0', 'Trash" Messages="1" Unseen="1']],
      ['<messageRemove folder="INBOX-MM-1" id="r7"><UID>3</UID></messageRemove>', ['INBOX" Messages="1" Unseen="0']],
      ['<messageSubmit targetMailbox="Sent Items" flags="Seen" id="r8"><EMail><To>anna</To><Subject>hi</Subject></EMail></messageSubmit>', ['INBOX" Messages="2" Unseen="1', 'Sent Items" Messages="1" Unseen="0']],
    ]
    for (const [request, expected] of steps) {
      assert.doesNotMatch(await send(request), /errorText/)
      assert.deepEqual(await notices(), expected.map((counts) => `<mailboxModified mailbox="${counts}"/>`), request)
    }
  })

  it('refuses the next request of a name, with the given attributes, once when a fault is configured for it', async () => {
    const send = await signedIn(sim, { INBOX: [{ uid: 1 }] })
    sim.configure({
      requestFaults: [
        { request: 'folderOpen', errorText: 'Mailbox is locked' },
        { request: 'folderRead', attrs: { x509: 'base64' }, errorText: 'No certificate', errorNum: 550 },
      ],
    })
    assert.match(await send('<noop id="r1"/><folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="r2"/>'), /<response id="r1"\/><response id="r2" errorText="Mailbox is locked" errorNum="500"\/>/)
    assert.match(await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="r3"/>'), /mode="init"/)
    assert.match(await send('<folderRead folder="INBOX-MM-1" UID="1" totalSizeLimit="10000000" id="r4"/>'), /<folderMessage/)
    assert.match(await send('<folderRead folder="INBOX-MM-1" UID="1" x509="base64" totalSizeLimit="100000" id="r5"/>'), /errorText="No certificate" errorNum="550"/)
    assert.match(await send('<folderRead folder="INBOX-MM-1" UID="1" x509="base64" totalSizeLimit="100000" id="r6"/>'), /<folderMessage/)
  })
})
