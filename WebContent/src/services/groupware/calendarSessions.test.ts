// Calendar and task sessions against the simulated server.
import { describe, expect, it, vi } from 'vitest'
import { useSignedInSimulator } from '../../testing/signedInSimulator'
import { runResets } from '../core/resetRegistry'
import type { TARNELClient } from '../core/tarnel'
import { closeCalendar, openCalendar, openTaskCalendar, REOPEN_PAUSE_MS, withCalendarSession, withTaskSession } from './calendarSessions'

const { sim, signIn, requests } = useSignedInSimulator()

const GROUPWARE = {
  mailboxes: {
    Calendar: { mailboxClass: 'IPF.Appointment' },
    Tasks: { mailboxClass: 'IPF.Task' },
  },
}
const open = (mailbox: string, calendar: string) => `<calendarOpen mailbox="${mailbox}" calendar="${calendar}" encrypted="false"/>`
const close = (calendar: string) => `<calendarClose calendar="${calendar}"/>`

/** Sends a search on the session it is given, as the stores do. */
const find = (client: TARNELClient, name: string) => (calendar: string) => client.request(name, { calendar })

describe('opening calendar sessions', () => {
  it('opens a mailbox once under the counter 0, anew under 1 when forced, and counts tasks apart', async () => {
    await signIn(GROUPWARE)

    await expect(openCalendar('Calendar')).resolves.toBe('Calendar-CM-0')
    await expect(openCalendar('Calendar')).resolves.toBe('Calendar-CM-0')
    await expect(openCalendar('Calendar', true)).resolves.toBe('Calendar-CM-1')
    await expect(openTaskCalendar('Tasks')).resolves.toBe('Tasks-TM-0')
    await expect(openTaskCalendar('Tasks')).resolves.toBe('Tasks-TM-0')

    expect(requests()).toEqual([open('Calendar', 'Calendar-CM-0'), open('Calendar', 'Calendar-CM-1'), open('Tasks', 'Tasks-TM-0')])
  })

  it('closes a name the server still holds and opens it again after a pause', async () => {
    const client = await signIn(GROUPWARE)
    // A page that was reloaded left its first session open on the server.
    await client.request('calendarOpen', { mailbox: 'Calendar', calendar: 'Calendar-CM-0' })
    sim.clearLog()
    const sent: number[] = []
    const request = client.request.bind(client)
    vi.spyOn(client, 'request').mockImplementation((name, ...rest) => {
      sent.push(performance.now())
      return request(name, ...rest)
    })

    await expect(openCalendar('Calendar')).resolves.toBe('Calendar-CM-0')
    expect(requests()).toEqual([open('Calendar', 'Calendar-CM-0'), close('Calendar-CM-0'), open('Calendar', 'Calendar-CM-0')])
    expect(sent[2]! - sent[1]!).toBeGreaterThanOrEqual(REOPEN_PAUSE_MS - 1)
  })

  it.each([
    ['refused twice as already opened', ['Calendar is already opened', 'Calendar is already opened'], 'Calendar is already opened', 3],
    ['refused for another reason', ['Mailbox Calendar is locked'], 'Mailbox Calendar is locked', 1],
  ])('rejects an open %s, remembers nothing and never reuses the name', async (_, refusals, text, sentCount) => {
    await signIn(GROUPWARE)
    sim.configure({ requestFaults: refusals.map((errorText) => ({ request: 'calendarOpen', errorText })) })

    await expect(openCalendar('Calendar')).rejects.toThrow(text)
    expect(requests()).toHaveLength(sentCount)
    sim.clearLog()
    await expect(openCalendar('Calendar')).resolves.toBe('Calendar-CM-1')
    expect(requests()).toEqual([open('Calendar', 'Calendar-CM-1')])
  })

  it('sends names with quotes and markup as the exact mailbox, never as more of the request', async () => {
    const mailbox = 'Team "A" <b>&\'x\'/Plan'
    await signIn({ mailboxes: { [mailbox]: { mailboxClass: 'IPF.Appointment' } } })

    await expect(openCalendar(mailbox)).resolves.toBe(`${mailbox}-CM-0`)
    expect(requests()).toEqual([
      '<calendarOpen mailbox="Team &quot;A&quot; &lt;b&gt;&amp;&apos;x&apos;/Plan" calendar="Team &quot;A&quot; &lt;b&gt;&amp;&apos;x&apos;/Plan-CM-0" encrypted="false"/>',
    ])
  })
})

describe('using a session the server lost', () => {
  it.each([
    ['an event search', withCalendarSession, 'Calendar', 'findEvents', 'Calendar-CM'],
    ['a task search', withTaskSession, 'Tasks', 'findTasks', 'Tasks-TM'],
  ] as const)('opens %s session anew once and sends the request again', async (_, withSession, mailbox, name, prefix) => {
    const client = await signIn(GROUPWARE)
    await withSession(mailbox, find(client, name))
    // The server ends the session, as it does after a time without use.
    await client.request('calendarClose', { calendar: `${prefix}-0` })
    sim.clearLog()

    const { data } = await withSession(mailbox, find(client, name))

    expect(data[0]).toMatchObject({ calendar: `${prefix}-1` })
    expect(requests()).toEqual([`<${name} calendar="${prefix}-0"/>`, open(mailbox, `${prefix}-1`), `<${name} calendar="${prefix}-1"/>`])
  })

  it.each([
    [
      'lost twice',
      ['Calendar Calendar-CM-0 has not been opened', 'Calendar Calendar-CM-1 has not been opened'],
      'Calendar-CM-1 has not been opened',
      3,
    ],
    ['refused for another reason', ['Search is not allowed'], 'Search is not allowed', 1],
  ])('rejects a request %s', async (_, refusals, text, sentAfterOpen) => {
    const client = await signIn(GROUPWARE)
    await openCalendar('Calendar')
    sim.clearLog()
    sim.configure({ requestFaults: refusals.map((errorText) => ({ request: 'findEvents', errorText })) })

    await expect(withCalendarSession('Calendar', find(client, 'findEvents'))).rejects.toThrow(text)
    expect(requests()).toHaveLength(sentAfterOpen)
  })
})

describe('closing and forgetting sessions', () => {
  it('closes the open session, ignores a refusal, and does nothing for a calendar never opened', async () => {
    await signIn(GROUPWARE)
    await closeCalendar('Calendar')
    expect(requests()).toEqual([])

    await openCalendar('Calendar')
    sim.configure({ requestFaults: [{ request: 'calendarClose', errorText: 'Not now' }] })
    await closeCalendar('Calendar')
    await expect(openCalendar('Calendar')).resolves.toBe('Calendar-CM-1')
    expect(requests()).toEqual([open('Calendar', 'Calendar-CM-0'), close('Calendar-CM-0'), open('Calendar', 'Calendar-CM-1')])
  })

  it('starts the counters at 0 after logout, and keeps no session from an open that settles after it', async () => {
    await signIn(GROUPWARE)
    await openCalendar('Calendar', true)
    await openTaskCalendar('Tasks')
    const late = openCalendar('Calendar', true)
    await runResets()
    await expect(late).resolves.toBe('Calendar-CM-1')
    sim.clearLog()

    await expect(openCalendar('Calendar')).resolves.toBe('Calendar-CM-0')
    await expect(openTaskCalendar('Tasks')).resolves.toBe('Tasks-TM-0')
    // The same server session still holds the first names, so each is closed and opened again.
    expect(requests()).toEqual([
      open('Calendar', 'Calendar-CM-0'),
      close('Calendar-CM-0'),
      open('Calendar', 'Calendar-CM-0'),
      open('Tasks', 'Tasks-TM-0'),
      close('Tasks-TM-0'),
      open('Tasks', 'Tasks-TM-0'),
    ])
  })
})
