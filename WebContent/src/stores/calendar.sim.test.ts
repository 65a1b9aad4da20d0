// The store "calendar" against the simulated server, across a silent login
// after a lost session: the layout stays, the protocol client is new, and the
// store must hear the new session's changes (and no longer the old one's)
// while keeping what it shows.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { buildICalXml, type CalendarEvent } from '../services/core/engine/calendar'
import type { TARNELClient } from '../services/core/tarnel'
import { formatEventDate } from '../services/groupware/calendar'
import { publishAsPeer, signInPeer } from '../testing/imPeer'
import { deliver, USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { until } from '../testing/simulator'
import { useCalendarStore } from './calendar'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()

beforeEach(() => setActivePinia(createPinia()))

// A day in the middle of the current month keeps every event inside the month view.
const now = new Date()
const at = (hour: number) => formatEventDate(new Date(now.getFullYear(), now.getMonth(), 15, hour))

/** Another session of the user (a phone, a second window) stores an event in "Calendar". */
async function anotherSessionPublishes(summary: string): Promise<void> {
  const event = { uid: summary + '@other', summary, dtStart: at(14), dtEnd: at(15) } as CalendarEvent
  await publishAsPeer(await signInPeer(sim, USER), 'Calendar', buildICalXml(event))
}

const summaries = (store: ReturnType<typeof useCalendarStore>) => store.events.map((event) => event.summary).sort()

async function signedIn(): Promise<{ store: ReturnType<typeof useCalendarStore>; first: TARNELClient }> {
  const first = await signIn({
    mailboxes: { Calendar: { mailboxClass: 'IPF.Appointment', events: [{ uid: 'standup@x', summary: 'Standup', dtStart: at(9), dtEnd: at(10) }] } },
  })
  const store = useCalendarStore()
  await store.loadEvents()
  expect(summaries(store)).toEqual(['Standup'])
  return { store, first }
}

describe('store "calendar" after a silent login', () => {
  it("hears the new session's calendar changes and reports, keeping the events shown meanwhile", async () => {
    const { store, first } = await signedIn()
    const second = await signInAgain()
    store.rebind()
    expect(summaries(store)).toEqual(['Standup'])
    await until(() => requests().some((request) => request.startsWith('<findEvents')) && !store.loading)

    await anotherSessionPublishes('Review')
    deliver(first, '<mailboxModified mailbox="Calendar"/>')
    deliver(first, '<calendarReport/>')
    expect(store.loading).toBe(false)
    deliver(second, '<mailboxModified mailbox="Calendar"/>')
    expect(store.loading).toBe(true)
    await until(() => !store.loading)
    expect(summaries(store)).toEqual(['Review', 'Standup'])

    await anotherSessionPublishes('Retro')
    deliver(second, '<calendarReport/>')
    await until(() => summaries(store).includes('Retro'))
  })

  it('offers an invitation that arrives in the new session', async () => {
    const { store } = await signedIn()
    store.initCalendarInboxWatch()
    await until(() => requests().some((request) => request.startsWith('<folderClose folder="INBOX-CSCAN-0"')))
    const second = await signInAgain()
    store.rebind()
    sim.addMessages(USER, 'INBOX', [
      {
        from: 'bob@example.test',
        subject: 'Offsite',
        mime:
          '<MIME type="text" subtype="calendar" partID="1"><iCalendar><vCalendar method="REQUEST"><vevent>' +
          `<organizer>MAILTO:bob@example.test</organizer><summary>Offsite</summary><dtstart>${at(11)}</dtstart><dtend>${at(12)}</dtend>` +
          `<attendee PARTSTAT="NEEDS-ACTION">MAILTO:${USER}</attendee><uid>offsite@x</uid></vevent></vCalendar></iCalendar></MIME>`,
      },
    ])
    deliver(second, '<mailboxModified mailbox="INBOX"/>')
    await until(() => store.calendarNotifications.length > 0)
    expect(store.calendarNotifications.map((entry) => [entry.summary, entry.method])).toEqual([['Offsite', 'REQUEST']])
  })
})
