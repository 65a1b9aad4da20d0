// How the simulated server expands a repeating series for a search, lists
// zoned times, and keeps shared calendars to the rights their access lists grant.
import assert from 'node:assert/strict'
import { describe, it, test } from 'node:test'
import { fromMs, occurrenceStarts, toMs } from '../lib/calendarItems.mjs'
import { control, login, post, useSimulator } from './helpers.mjs'

const starts = (start, rule, till) => occurrenceStarts(start, rule, toMs(till)).map((ms) => fromMs(ms, false))

test('a series repeats by its rule: weekdays, interval, count, until and month days', () => {
  // 2026-03-02 is a Monday.
  assert.deepEqual(starts('20260302T090000', 'FREQ=WEEKLY;BYDAY=MO,WE;COUNT=3', '20261231T000000'), ['20260302T090000', '20260304T090000', '20260309T090000'])
  assert.deepEqual(starts('20260302T090000', 'FREQ=DAILY;INTERVAL=2;UNTIL=20260306T235959', '20261231T000000'), ['20260302T090000', '20260304T090000', '20260306T090000'])
  assert.deepEqual(starts('20260131T080000', 'FREQ=MONTHLY;BYMONTHDAY=31;COUNT=3', '20261231T000000'), ['20260131T080000', '20260331T080000', '20260531T080000'])
  assert.deepEqual(starts('20260302T090000', 'FREQ=WEEKLY', '20260316T090000'), ['20260302T090000', '20260309T090000', '20260316T090000'])
})

describe('event searches and writes through calendar sessions', () => {
  const sim = useSimulator()

  async function signedIn(userName) {
    const { urlID } = await login(sim, userName, 'pw')
    return (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
  }

  const vevent = (uid, summary) =>
    `<iCalendar xmlns="urn:ietf:params:xml:ns:xcal"><vCalendar><vevent><uid>${uid}</uid><summary>${summary}</summary>` +
    '<dtstart>20261215T100000</dtstart><dtend>20261215T110000</dtend></vevent></vCalendar></iCalendar>'

  it('lists a time written in a named zone as its UTC instant and a floating time as it is', async () => {
    sim.addUser({
      userName: 'anna',
      password: 'pw',
      mailboxes: {
        Calendar: {
          mailboxClass: 'IPF.Appointment',
          events: [
            { uid: 'berlin@x', summary: 'Berlin', dtStart: '20261215T100000', dtEnd: '20261215T110000', timeZone: 'Europe/Berlin' },
            { uid: 'summer@x', summary: 'Summer', dtStart: '20260710T100000', dtEnd: '20260710T103000', timeZone: 'America/New_York' },
            { uid: 'float@x', summary: 'Floating', dtStart: '20261215T100000', dtEnd: '20261215T110000' },
            { uid: 'odd@x', summary: 'Odd zone', dtStart: '20261215T100000', dtEnd: '20261215T110000', timeZone: 'W. Europe Standard Time' },
          ],
        },
      },
    })
    const send = await signedIn('anna')
    await send('<calendarOpen mailbox="Calendar" calendar="c1" encrypted="false" id="o"/>')
    const answer = await send('<findEvents calendar="c1" timeFrom="20260101T000000" timeTill="20270101T000000" id="f"/>')
    const times = Object.fromEntries([...answer.matchAll(/<event [^>]*timeFrom="([^"]+)" timeTill="([^"]+)"[^>]*><summary>([^<]+)</g)].map((m) => [m[3], [m[1], m[2]]]))
    assert.deepEqual(times, {
      Berlin: ['20261215T090000Z', '20261215T100000Z'],
      Summer: ['20260710T140000Z', '20260710T143000Z'],
      Floating: ['20261215T100000', '20261215T110000'],
      'Odd zone': ['20261215T100000', '20261215T110000'],
    })
  })

  it("refuses writes to another account's calendar that its access list does not grant, with the server's text", async () => {
    const event = { uid: 'team@x', summary: 'Team', dtStart: '20261215T100000', dtEnd: '20261215T110000' }
    sim.addUser({
      userName: 'bob',
      password: 'pw',
      mailboxes: {
        Calendar: { mailboxClass: 'IPF.Appointment', acl: { anna: 'lrs' }, events: [event] },
        Shared: { mailboxClass: 'IPF.Appointment', acl: { anna: 'lrswid' }, events: [{ ...event, uid: 'open@x' }] },
      },
    })
    sim.addUser({ userName: 'anna', password: 'pw', mailboxes: {} })
    const send = await signedIn('anna')
    await send('<calendarOpen mailbox="~bob/Calendar" calendar="ro" encrypted="false" id="o"/>')
    await send('<calendarOpen mailbox="~bob/Shared" calendar="rw" encrypted="false" id="o"/>')
    assert.match(await send('<findEvents calendar="ro" id="f"/>'), /<summary>Team<\/summary>/, 'reading is granted')

    const refused = /errorText="Permission denied on ~bob\/Calendar"/
    for (const request of [
      `<calendarPublish calendar="ro" id="p">${vevent('team@x', 'Changed')}</calendarPublish>`,
      `<calendarPublish calendar="ro" id="p">${vevent('new@x', 'New')}</calendarPublish>`,
      '<calendarCancel calendar="ro" UID="1" sendRequests="no" id="c"/>',
    ]) {
      assert.match(await send(request), refused, request)
    }
    const kept = (await control(sim, 'GET', 'mailbox?user=bob&path=Calendar')).json.events
    assert.deepEqual(
      kept.map((item) => item.summary),
      ['Team'],
    )

    assert.doesNotMatch(await send(`<calendarPublish calendar="rw" id="p">${vevent('open@x', 'Changed')}</calendarPublish>`), /errorText/)
    assert.doesNotMatch(await send('<calendarCancel calendar="rw" UID="1" sendRequests="no" id="c"/>'), /errorText/)
  })
})
