import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { control, login, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, userName) {
  const { urlID } = await login(sim, userName, 'pw')
  return (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
}

function addAccounts(sim) {
  sim.addUser({
    userName: 'bob',
    password: 'pw',
    mailboxes: {
      Projects: { acl: { anna: 'lrs' } },
      'Projects/2024': { acl: { anna: 'lrs' }, messages: [{ subject: 'q1' }, { subject: 'q2', flags: ['Seen'] }] },
      Calendar: { mailboxClass: 'IPF.Appointment', acl: { anyone: 'lr' } },
      Private: {},
    },
  })
  sim.addUser({ userName: 'anna', password: 'pw', mailboxes: { Work: {}, 'Work/Old': {}, 'Work/Old/Deep': {}, Team: { mailboxClass: 'IPF.Contact' } } })
}

describe('listing mailboxes', () => {
  const sim = useSimulator()

  it('matches "%" within one level and "*" across levels, own and shared alike', async () => {
    addAccounts(sim)
    const send = await signedIn(sim, 'anna')
    const paths = async (filter, extra = '') =>
      [...(await send(`<mailboxList filter="${filter}"${extra} id="r"/>`)).matchAll(/<mailbox mailbox="([^"]+)"/g)].map((m) => m[1])

    assert.deepEqual(await paths('%'), ['INBOX', 'Work', 'Team'])
    assert.deepEqual(await paths('Work/%'), ['Work/Old'])
    assert.deepEqual(await paths('~bob/*'), ['~bob/Projects', '~bob/Projects/2024', '~bob/Calendar'])
    assert.deepEqual(await paths('~bob/*', ' mailboxClass="IPF.Appointment"'), ['~bob/Calendar'])
    assert.deepEqual(await paths('~nobody/*'), [])
    assert.match(await send('<mailboxList filter="~bob/Projects/2024" id="r"/>'), /<mailbox mailbox="~bob\/Projects\/2024" Messages="2" Unseen="1" id="r"\/>/)
    assert.match(await send('<mailboxList filter="~bob/Private" id="r"/>'), /errorText="Mailbox ~bob\/Private does not exist"/)
  })
})

describe('access-control lists', () => {
  const sim = useSimulator()

  it('keeps rights exactly as written, removes an entry given no rights and refuses unknown letters', async () => {
    addAccounts(sim)
    const send = await signedIn(sim, 'bob')
    await send('<mailboxACLUpdate mailbox="Private" id="r"><aclElem pattern="anna">srl</aclElem><aclElem pattern="a &quot;b&quot;">lr</aclElem></mailboxACLUpdate>')
    assert.deepEqual(sim.mailboxAcl('bob', 'Private'), { anna: 'srl', 'a "b"': 'lr' })
    assert.match(
      await send('<mailboxACLList mailbox="Private" id="r"/>'),
      /<mailboxACL mailbox="Private" id="r"><aclElem pattern="anna">srl<\/aclElem><aclElem pattern="a &quot;b&quot;">lr<\/aclElem><\/mailboxACL>/,
    )
    await send('<mailboxACLUpdate mailbox="Private" id="r"><aclElem pattern="anna"></aclElem></mailboxACLUpdate>')
    assert.match(await send('<mailboxACLUpdate mailbox="Private" id="r"><aclElem pattern="eve">l r</aclElem></mailboxACLUpdate>'), /errorText="Invalid access rights: l r"/)
    assert.deepEqual(sim.mailboxAcl('bob', 'Private'), { 'a "b"': 'lr' })
  })

  it("lets another account change a list only with the administer right", async () => {
    addAccounts(sim)
    const send = await signedIn(sim, 'anna')
    assert.match(await send('<mailboxACLList mailbox="~bob/Projects" id="r"/>'), /errorText="No right to administer ~bob\/Projects"/)
    assert.match(await send('<mailboxACLUpdate mailbox="~bob/Private" id="r"><aclElem pattern="anna">a</aclElem></mailboxACLUpdate>'), /errorText="Mailbox ~bob\/Private does not exist"/)
    assert.deepEqual(sim.mailboxAcl('bob', 'Private'), {})
  })
})

describe('subscriptions', () => {
  const sim = useSimulator()

  it('adds, lists by filter and removes mailbox subscriptions, and keeps file subscriptions apart', async () => {
    addAccounts(sim)
    const send = await signedIn(sim, 'anna')
    await send('<mailboxSubUpdate id="r"><mailboxSubscription mailbox="~bob/Projects/2024" mode="add"/><mailboxSubscription mailbox="Local" mode="add"/></mailboxSubUpdate>')
    assert.match(await send('<mailboxSubList filter="~*/%" id="r"/>'), /^[^]*<mailboxSubscription mailbox="~bob\/Projects\/2024" rights="lrs" id="r"\/><response id="r"\/>/)
    await send('<mailboxSubUpdate id="r"><mailboxSubscription mailbox="Local" mode="remove"/></mailboxSubUpdate>')
    await send('<fileSubUpdate id="r"><fileSubscription fileName="~bob/Docs" mode="add"/></fileSubUpdate>')
    await send('<fileSubUpdate fileName="~bob/Old" subscription="no" id="r"/>')
    assert.deepEqual(sim.subscriptions('anna'), { mailboxes: ['~bob/Projects/2024'], files: ['~bob/Docs'] })
    await send('<fileSubUpdate fileName="~bob/Docs" subscription="no" id="r"/>')
    assert.deepEqual(sim.subscriptions('anna').files, [])
    assert.deepEqual((await control(sim, 'GET', 'subscriptions?user=anna')).json, { mailboxes: ['~bob/Projects/2024'], files: [] })
    assert.deepEqual((await control(sim, 'GET', 'acl?user=bob&path=Projects')).json, { anna: 'lrs' })
  })
})

describe('account settings', () => {
  const sim = useSimulator()

  it('lists rules of a type and the account access list, and changes the password after checking the old one', async () => {
    sim.addUser({
      userName: 'anna',
      password: 'pw',
      rules: [{ name: 'Spam', priority: 9, comment: 'junk' }, { name: 'Out', type: 'mailOut' }],
      accountAcl: [{ pattern: 'bob', rights: 'lr' }],
    })
    const send = await signedIn(sim, 'anna')
    assert.match(await send('<ruleList type="mailIn" id="r"/>'), /<rule name="Spam" priority="9" comment="junk" id="r"\/><response id="r"\/>/)
    assert.match(await send('<accountACLList id="r"/>'), /<accountACL id="r"><aclElem pattern="bob">lr<\/aclElem><\/accountACL>/)
    assert.match(await send('<passwordModify oldPassword="nope" newPassword="x" id="r"/>'), /errorText="Incorrect old password"/)
    await send('<passwordModify oldPassword="pw" newPassword="n&amp;w" id="r"/>')
    assert.equal(sim.hasPassword('anna', 'n&w'), true)
  })
})

describe('submitting a message', () => {
  const sim = useSimulator()

  it('delivers it to a local recipient with its MIME tree and remembers it', async () => {
    addAccounts(sim)
    const send = await signedIn(sim, 'bob')
    const mime = '<MIME type="text" subtype="html" charset="utf-8">Hi &amp; bye</MIME>'
    assert.match(await send(`<messageSubmit id="r"><EMail><From>bob</From><Subject>S</Subject><To>anna</To>${mime}</EMail></messageSubmit>`), /<response id="r"\/>/)
    assert.deepEqual(sim.submitted('bob').map(({ to, subject }) => ({ to, subject })), [{ to: ['anna'], subject: 'S' }])
    assert.deepEqual(sim.mailbox('anna', 'INBOX').messages.map((message) => message.subject), ['S'])
    assert.equal(sim.state.users.get('anna').mailboxes.get('INBOX').messages.get(1).mime, mime)
    assert.match(await send('<messageSubmit id="r"><EMail><Subject>S</Subject></EMail></messageSubmit>'), /errorText="No recipients given"/)
    assert.deepEqual((await control(sim, 'GET', 'submitted?user=bob')).json.map((message) => message.subject), ['S'])
  })
})
