// The calendar's own rules: dates and all-day days, the shown range, repeat
// settings, the event files folder and its markers, colours, which reply may
// be filed, and what an edit keeps of the stored event.
import { beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../../testing/engine'
import { keepStoredFields } from '../../../stores/calendarStore/eventChanges'
import { colorIndexFor } from './colors'
import { datesFromGrid, gridTimes, parseEventDate, searchRange, viewRange } from './dates'
import { descriptionWithoutMarkers, eventFolderName, readFilesMarker, withFilesMarker } from './eventFiles'
import { replyComesFromAttendee } from './invitations'
import { withLocalTimes, zonedTimeToLocal } from './zonedTimes'
import { formFromRecurrence, recurrenceFromForm, emptyRecurrenceForm } from './recurrence'

beforeAll(installRealEngine)

describe('event dates', () => {
  it('reads wall-clock texts as local time and UTC texts as the local time they stand for', () => {
    expect(parseEventDate('20260118T201547')).toEqual(new Date(2026, 0, 18, 20, 15, 47))
    expect(parseEventDate('20260118T201547Z')).toEqual(new Date(Date.UTC(2026, 0, 18, 20, 15, 47)))
    expect(parseEventDate('20260118')).toEqual(new Date(2026, 0, 18))
  })

  it.each([
    ['New York in winter', '20261215T100000', 'America/New_York', Date.UTC(2026, 11, 15, 15)],
    ['New York in summer', '20260710T100000', 'America/New_York', Date.UTC(2026, 6, 10, 14)],
    ['a half-hour zone across midnight', '20261215T013000', 'Asia/Kolkata', Date.UTC(2026, 11, 14, 20)],
    ['UTC by name', '20261215T100000', 'UTC', Date.UTC(2026, 11, 15, 10)],
  ])('turns a time of %s into the local time of the same instant', (_, text, zone, instant) => {
    const local = zonedTimeToLocal(text, zone)
    expect(local).toMatch(/^\d{8}T\d{6}$/)
    expect(parseEventDate(local).getTime()).toBe(instant)
  })

  it.each([
    ['an unknown zone name', '20261215T100000', 'W. Europe Standard Time'],
    ['no zone', '20261215T100000', ''],
    ['an all-day date', '20261215', 'America/New_York'],
    ['a UTC time', '20261215T100000Z', 'America/New_York'],
  ])('leaves the text as it is for %s', (_, text, zone) => {
    expect(zonedTimeToLocal(text, zone)).toBe(text)
  })

  it("takes the zones from the vevent's start and end, the end falling back to the start's", () => {
    const vevent = {
      _tagName: 'vevent',
      _children: [
        { _tagName: 'dtstart', TZID: 'America/New_York', _text: '20261215T100000' },
        { _tagName: 'dtend', _text: '20261215T110000' },
      ],
    }
    const local = withLocalTimes({ dtStart: '20261215T100000', dtEnd: '20261215T110000', summary: 'Call' }, vevent)
    expect(parseEventDate(local.dtStart).getTime()).toBe(Date.UTC(2026, 11, 15, 15))
    expect(parseEventDate(local.dtEnd).getTime()).toBe(Date.UTC(2026, 11, 15, 16))
    expect(local.summary).toBe('Call')
    const floating = { dtStart: '20261215T100000', dtEnd: '20261215T110000' }
    expect(withLocalTimes(floating, { _tagName: 'vevent', _children: [{ _tagName: 'dtstart', _text: '20261215T100000' }] })).toEqual(floating)
    const vtodo = { _tagName: 'vtodo', _children: [{ _tagName: 'due', TZID: 'Asia/Tokyo', _text: '20261215T090000' }] }
    expect(parseEventDate(withLocalTimes({ due: '20261215T090000' }, vtodo).due!).getTime()).toBe(Date.UTC(2026, 11, 15))
  })

  it('gives an all-day event the grid end after its last day and takes a grid move back', () => {
    const times = gridTimes({ dtStart: '20260406', dtEnd: '20260407', allDay: true })
    expect(times).toEqual({ start: new Date(2026, 3, 6), end: new Date(2026, 3, 8) })
    expect(datesFromGrid(new Date(2026, 3, 9), new Date(2026, 3, 11), true)).toEqual({ dtStart: '20260409', dtEnd: '20260410' })
    expect(datesFromGrid(new Date(2026, 3, 9), null, true)).toEqual({ dtStart: '20260409', dtEnd: '20260409' })
    expect(datesFromGrid(new Date(2026, 3, 9, 10, 30), null, false)).toEqual({ dtStart: '20260409T103000', dtEnd: '20260409T103000' })
  })

  it('searches a month starting on a Wednesday from a week before the Sunday before it', () => {
    const range = viewRange('month', new Date(2026, 3, 15))
    expect(range.start).toEqual(new Date(2026, 2, 29))
    expect(searchRange(range).timeFrom).toBe('20260322T000000')
    expect(viewRange('week', new Date(2026, 3, 15)).start).toEqual(new Date(2026, 3, 12))
  })
})

describe('repeat settings', () => {
  const start = new Date(2025, 6, 16) // a Wednesday
  it.each([
    ['a weekly series without chosen days repeats on the start weekday', { frequency: 'WEEKLY' as const }, { frequency: 'WEEKLY', byDay: ['WE'] }],
    [
      'an end date becomes the last second of that day',
      { frequency: 'DAILY' as const, end: 'until' as const, untilDate: '2025-12-31' },
      { frequency: 'DAILY', until: '20251231T235959' },
    ],
    [
      'monthly keeps the start day, yearly the start month, an interval above one is written',
      { frequency: 'MONTHLY' as const, interval: 2, end: 'count' as const, count: 5 },
      { frequency: 'MONTHLY', interval: 2, count: 5, byMonthDay: [16] },
    ],
    ['weekdays stand Monday first', { frequency: 'WEEKLY' as const, byDay: ['FR', 'MO'] }, { frequency: 'WEEKLY', byDay: ['MO', 'FR'] }],
  ])('%s', (_, settings, rule) => {
    const form = { ...emptyRecurrenceForm(), repeat: true, ...settings }
    expect(recurrenceFromForm(form, start)).toEqual(rule)
    expect(recurrenceFromForm(formFromRecurrence(recurrenceFromForm(form, start)), start)).toEqual(rule)
  })
})

describe('the event files folder', () => {
  it.each([
    ['Q3: plan/budget?', 'Event Attachments/Q3_ plan_budget_'],
    ['..', 'Event Attachments/Untitled Event'],
    ['  ', 'Event Attachments/Untitled Event'],
    ['a\u0001b', 'Event Attachments/ab'],
  ])('a title %j gives the folder %j', (title, folder) => {
    expect(eventFolderName(title)).toBe(folder)
  })

  it('keeps exactly one marker through repeated edits and hides the lines from people', () => {
    let description = withFilesMarker('Agenda', '~anna/Event Attachments/Plan', true, 'https://mail.example')
    description = withFilesMarker(descriptionWithoutMarkers(description) + '\nmore', '~anna/Event Attachments/Plan', false, 'https://mail.example')
    expect(description.match(/\[eventfiles:/g)).toHaveLength(1)
    expect(readFilesMarker(description)).toEqual({ folder: '~anna/Event Attachments/Plan', writable: false })
    expect(descriptionWithoutMarkers(description)).toBe('Agenda\nmore')
  })

  it("links the folder on the file browser of the server's host, always over https", () => {
    expect(withFilesMarker('', '~anna/Event Attachments/Plan', true, 'http://mail.example:8080')).toBe(
      '📎 Event files: https://mail.example/filebrowser.tvlq?subDir=~anna%2FEvent%20Attachments%2FPlan\n[eventfiles:~anna/Event Attachments/Plan|rw]',
    )
  })
})

describe('calendar colours', () => {
  it('gives a new calendar the first free colour, and when all are taken its list position', () => {
    const colors = new Map([['A', 0]])
    expect(colorIndexFor('B', colors, ['A', 'B'])).toBe(1)
    const full = new Map(Array.from({ length: 15 }, (_, index) => [`C${index}`, index] as [string, number]))
    const listed = [...full.keys(), 'New']
    expect(colorIndexFor('New', full, listed)).toBe(15 % 15)
  })
})

describe('invitation replies', () => {
  it.each([
    ['bob@example.test', true],
    ['Bob@Example.test', true],
    ['mallory@example.test', false],
    ['', false],
  ])('a reply for bob sent by %j may be filed: %s', (sender, allowed) => {
    expect(replyComesFromAttendee({ attendees: [{ email: 'bob@example.test', partstat: 'ACCEPTED' }] }, sender)).toBe(allowed)
  })
})

describe('an edited event', () => {
  it('keeps organizer, attendees, alarms, class and the whole rule the listing lacks', () => {
    const stored = {
      uid: 'u',
      summary: 'Old',
      dtStart: '20260101T090000',
      dtEnd: '20260101T100000',
      sequence: 3,
      organizer: { contact: 'anna@example.test' },
      attendees: [{ email: 'bob@example.test', partstat: 'ACCEPTED' }],
      alarms: [{ action: 'DISPLAY', trigger: '-PT15M' }],
      accessClass: 'PRIVATE',
      recurrence: { frequency: 'WEEKLY', byDay: ['MO'], wkst: 'SU', count: 4 },
    }
    const listed = { uid: 'u', summary: 'New', dtStart: '20260101T090000', dtEnd: '20260101T100000', recurrence: { frequency: 'DAILY' } }
    expect(keepStoredFields(listed, stored)).toEqual({ ...stored, summary: 'New' })
    expect(keepStoredFields({ ...listed, attendees: [] }, stored).attendees).toEqual([])
  })
})
