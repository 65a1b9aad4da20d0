// The birthday event of a contact starts at the next birthday and repeats every year.
import { describe, expect, it } from 'vitest'
import { birthdayEvent } from './birthdayEvent'

describe('a birthday in the calendar', () => {
  it.each([
    ['later this year', new Date(2026, 0, 10, 9), '20260412'],
    ['on the birthday itself: next year', new Date(2026, 3, 12, 9), '20270412'],
    ['already past: next year', new Date(2026, 6, 1), '20270412'],
  ])('%s', (_, now, day) => {
    expect(birthdayEvent({ name: 'Carla', birthday: '1985-04-12' }, now)).toEqual({
      uid: '',
      summary: "Carla's Birthday",
      dtStart: day,
      dtEnd: day,
      allDay: true,
      recurrence: { frequency: 'YEARLY' },
    })
  })

  it('names the event after the first name or address when there is no name, and skips a date it cannot read', () => {
    expect(birthdayEvent({ email: 'x@example.test', birthday: '1990-01-02' })?.summary).toBe("x@example.test's Birthday")
    expect(birthdayEvent({ name: 'A', birthday: '2.1.1990' })).toBeNull()
  })
})
