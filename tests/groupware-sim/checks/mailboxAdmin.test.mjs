import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, mailboxes) {
  sim.addUser({ userName: 'anna', password: 'secret', mailboxes })
  const { urlID } = await login(sim, 'anna', 'secret')
  return (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
}

const listed = (text) => [...text.matchAll(/<mailbox mailbox="([^"]*)"/g)].map((match) => match[1])

describe('mailbox administration', () => {
  const sim = useSimulator()

  it('lists mailboxes by filter and class, with their counters', async () => {
    const send = await signedIn(sim, {
      Work: [{ flags: ['Seen'] }, {}],
      'Work/2026': [],
      'a.b': [],
      axb: [],
      Calendar: { mailboxClass: 'IPF.Appointment', messages: [{}] },
      'Calendar/Team': { mailboxClass: 'IPF.Appointment' },
    })
    assert.deepEqual(listed(await send('<mailboxList filter="%" pureFolder="yes" id="r1"/>')), ['INBOX', 'Work', 'a.b', 'axb', 'Calendar'])
    assert.deepEqual(listed(await send('<mailboxList filter="Work/%" id="r2"/>')), ['Work/2026'])
    assert.deepEqual(listed(await send('<mailboxList filter="a%b" id="r3"/>')), ['a.b', 'axb'])
    assert.deepEqual(listed(await send('<mailboxList filter="a.b" id="r4"/>')), ['a.b'], 'a dot is no pattern')
    const calendars = await send('<mailboxList filter="*" pureFolder="no" mailboxClass="IPF.Appointment" id="r5"/>')
    assert.deepEqual(listed(calendars), ['Calendar', 'Calendar/Team'])
    assert.match(calendars, /<mailbox mailbox="Calendar" Class="IPF.Appointment" Messages="1" Unseen="1" id="r5"\/>/)
    assert.match(await send('<mailboxList filter="Work" id="r6"/>'), /<mailbox mailbox="Work" Messages="2" Unseen="1" id="r6"\/>/)
  })

  it('creates, renames, removes and empties mailboxes, refusing what cannot be done', async () => {
    const send = await signedIn(sim, { Work: [{}], 'Work/Old': [{}], Trash: [{}, {}] })
    assert.match(await send('<mailboxCreate mailbox="Notes" mailboxClass="IPF.StickyNote" id="r1"/>'), /<response id="r1"\/>/)
    assert.equal(sim.mailbox('anna', 'Notes').mailboxClass, 'IPF.StickyNote')
    assert.match(await send('<mailboxCreate mailbox="Notes" id="r2"/>'), /errorText="Mailbox Notes already exists"/)
    for (const bad of ['Work//New', 'Work/..', './New', 'Work/']) {
      assert.match(await send(`<mailboxCreate mailbox="${bad}" id="bad"/>`), new RegExp(`errorText="Invalid mailbox name ${bad}"`))
    }
    assert.match(await send('<mailboxRename mailbox="Work" newMailbox=".." id="bad"/>'), /errorText="Invalid mailbox name \.\."/)

    assert.match(await send('<mailboxRename mailbox="Work" newMailbox="Job" id="r3"/>'), /<response id="r3"\/>/)
    assert.equal(sim.mailbox('anna', 'Work'), null)
    assert.equal(sim.mailbox('anna', 'Job/Old').messages.length, 1)
    assert.match(await send('<mailboxRename mailbox="Job" newMailbox="Notes" id="r4"/>'), /errorText="Mailbox Notes already exists"/)
    assert.match(await send('<mailboxRename mailbox="Job" newMailbox="Job/Inner" id="r5"/>'), /errorText="Mailbox Job cannot be moved into itself"/)

    assert.match(await send('<mailboxRemove mailbox="Job" id="r6"/>'), /errorText="Mailbox Job cannot be removed: sub-mailboxes exist"/)
    assert.match(await send('<mailboxRemove mailbox="Job" withChildren="yes" id="r7"/>'), /<response id="r7"\/>/)
    assert.equal(sim.mailbox('anna', 'Job/Old'), null)
    assert.match(await send('<mailboxRemove mailbox="INBOX" id="r8"/>'), /errorText="Mailbox INBOX cannot be removed"/)

    assert.match(await send('<emptyMailbox mailbox="Trash" id="r9"/>'), /<response id="r9"\/>/)
    assert.equal(sim.mailbox('anna', 'Trash').messages.length, 0)
    assert.match(await send('<emptyMailbox mailbox="Nope" id="r10"/>'), /errorText="Mailbox Nope does not exist"/)
  })

  it('opens calendar sessions under names, once each, and answers searches only on open ones', async () => {
    const send = await signedIn(sim, { Calendar: { mailboxClass: 'IPF.Appointment' } })
    assert.match(await send('<calendarOpen mailbox="Calendar" calendar="Calendar-CM-0" encrypted="false" id="r1"/>'), /<response id="r1"\/>/)
    assert.match(await send('<calendarOpen mailbox="Calendar" calendar="Calendar-CM-0" id="r2"/>'), /errorText="Calendar Calendar-CM-0 has already been opened"/)
    assert.match(await send('<calendarOpen mailbox="Nope" calendar="Nope-CM-1" id="r3"/>'), /errorText="Mailbox Nope does not exist"/)
    assert.match(await send('<findEvents calendar="Calendar-CM-0" id="r4"/>'), /<events calendar="Calendar-CM-0" id="r4"\/>/)
    await send('<calendarClose calendar="Calendar-CM-0" id="r5"/>')
    assert.match(await send('<findTasks calendar="Calendar-CM-0" id="r6"/>'), /errorText="Calendar Calendar-CM-0 has not been opened"/)
  })
})
