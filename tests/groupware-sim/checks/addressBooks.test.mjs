import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, post, useSimulator } from './helpers.mjs'

const CARD = '<vCard><FN><VALUE>Alma Ames</VALUE></FN><EMAIL><WORK/><USERID>alma@x.test</USERID><VALUE>alma@x.test</VALUE></EMAIL><TEL><CELL/><NUMBER>+1 5</NUMBER><VALUE>+1 5</VALUE></TEL><ORG><ORGNAME>Acme</ORGNAME></ORG></vCard>'

async function signedIn(sim, userName = 'anna@x.test') {
  const { urlID } = await login(sim, userName, 'pw')
  return (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
}

const open = '<folderOpen folder="C-MM-1" mailbox="Contacts" mailboxClass="IPF.Contact" sortField="Subject" id="o"><field>Subject</field><field>E-To</field><field>FLAGS</field><field>X-Telnum</field><field>Organization</field></folderOpen>'

describe('address books', () => {
  const sim = useSimulator()

  it('stores a card, lists it by the fields the card gives, reads it back and replaces it', async () => {
    sim.addUser({ userName: 'anna@x.test', password: 'pw', mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', messages: [] } } })
    const send = await signedIn(sim)
    await send(open)
    const stored = await send(`<contactAppend folder="C-MM-1" targetMailbox="Contacts" report="uid" id="a">${CARD}</contactAppend>`)
    assert.match(stored, /<messageAdded folder="C-MM-1" UID="1" id="a"\/>/)
    const listed = await send('<folderBrowse folder="C-MM-1" id="b"><index from="0" till="499"/></folderBrowse>')
    assert.match(listed, /<E-To>alma@x.test<\/E-To><FLAGS\/><X-Telnum>\+1 5<\/X-Telnum><Organization>Acme<\/Organization>/)
    assert.match(listed, /<Subject>Alma Ames<\/Subject>/)
    assert.match(await send('<folderRead folder="C-MM-1" UID="1" totalSizeLimit="100000" id="r"/>'), /<EMPart><vCard><FN><VALUE>Alma Ames<\/VALUE><\/FN>/)
    await send('<messageMark folder="C-MM-1" flags="Flagged" id="f"><UID>1</UID></messageMark>')
    const replaced = await send(`<contactAppend folder="C-MM-1" targetMailbox="Contacts" report="uid" replacesUID="1" checkOld="yes" id="a">${CARD.replace('Alma Ames', 'Alma B. Ames')}</contactAppend>`)
    assert.match(replaced, /UID="2"/)
    assert.deepEqual(sim.mailbox('anna@x.test', 'Contacts').messages.map(({ uid, subject, flags }) => ({ uid, subject, flags })), [{ uid: 2, subject: 'Alma B. Ames', flags: ['Flagged'] }])
    await send('<contactAppend folder="C-MM-1" targetMailbox="Contacts" report="uid" id="g"><vCardGroup><FN><VALUE>Team</VALUE></FN></vCardGroup></contactAppend>')
    assert.match(await send('<folderBrowse folder="C-MM-1" id="b"><index from="0" till="9"/></folderBrowse>'), /<Subject>Team<\/Subject><E-To>GROUP<\/E-To>/)
  })

  for (const [what, request, error] of [
    ['a folder that is not open', `<contactAppend folder="X-MM-1" targetMailbox="Contacts" id="a">${CARD}</contactAppend>`, 'Folder X-MM-1 is not open'],
    ['a mailbox that holds no contacts', `<contactAppend folder="C-MM-1" targetMailbox="INBOX" id="a">${CARD}</contactAppend>`, 'Mailbox INBOX is no contacts mailbox'],
    ['a body that is no card', '<contactAppend folder="C-MM-1" targetMailbox="Contacts" id="a"><EMail/></contactAppend>', 'Parameter vCard is missing'],
    ['a replaced message that is gone', `<contactAppend folder="C-MM-1" targetMailbox="Contacts" replacesUID="9" checkOld="yes" id="a">${CARD}</contactAppend>`, 'Message 9 not found'],
    ["another user's book without the insert right", `<contactAppend folder="C-MM-1" targetMailbox="~bob@x.test/Contacts" id="a">${CARD}</contactAppend>`, 'Permission denied on ~bob@x.test/Contacts'],
  ]) {
    it(`refuses ${what}`, async () => {
      sim.addUser({ userName: 'anna@x.test', password: 'pw', mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', messages: [] } } })
      sim.addUser({ userName: 'bob@x.test', password: 'pw', mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', acl: { 'anna@x.test': 'lr' }, messages: [] } } })
      const send = await signedIn(sim)
      await send(open)
      const answer = await send(request)
      assert.ok(answer.includes(`errorText="${error}"`), answer)
      assert.deepEqual(sim.mailbox('anna@x.test', 'Contacts').messages, [])
    })
  }
})
