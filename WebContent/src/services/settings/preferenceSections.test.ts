import { describe, expect, it } from 'vitest'
import {
  clockLabel,
  PREFERENCE_GROUPS,
  sectionsForHost,
  shownValue,
  switchValue,
  isChecked,
  WORK_DAY_CHOICES,
  writtenValue,
  type PreferenceField,
} from './preferenceSections'
import { serviceRows } from './serviceRows'

function field(key: string): PreferenceField {
  const found = Object.values(PREFERENCE_GROUPS)
    .flatMap((groups) => groups ?? [])
    .flatMap((group) => group.fields)
    .find((entry) => entry.key === key)
  if (!found) throw new Error('no field ' + key)
  return found
}

describe('the settings sections', () => {
  it('shows 21 sections in a browser and 23 in the desktop program, the desktop ones last', () => {
    expect(sectionsForHost(false)).toHaveLength(21)
    expect(
      sectionsForHost(true)
        .map((section) => section.id)
        .slice(-3),
    ).toEqual(['accessrights', 'desktop', 'externalaccounts'])
  })

  it.each([
    ['SentBox', '', 'Sent Items'],
    ['JunkBox', undefined, 'Junk'],
    ['WorkDayEnd', '', '61200'],
    ['WorkDayStart', '', '32400'],
    ['AutoSavePeriod', '', '60'],
    ['EventReminderMinutes', '', '[60, 30, 10]'],
    ['Language', '', ''],
    ['SentBox', 'Gesendet', 'Gesendet'],
  ])('shows %s stored as %j as %j', (key, stored, shown) => {
    expect(shownValue(stored, field(key))).toBe(shown)
  })

  it('writes switches as YES or NO, and trims only the addresses that ask for it', () => {
    expect([switchValue(true), switchValue(false), isChecked('YES'), isChecked('yes')]).toEqual(['YES', 'NO', true, false])
    expect(writtenValue('  https://office.example  ', field('CollaboraUrl'))).toBe('https://office.example')
    expect(writtenValue(' Anna ', field('RealName'))).toBe(' Anna ')
  })

  it('offers every half hour of the day on the 12-hour clock', () => {
    expect(WORK_DAY_CHOICES).toHaveLength(48)
    expect([WORK_DAY_CHOICES[0], WORK_DAY_CHOICES.at(-1)]).toEqual([
      { value: '0', label: '12:00 AM' },
      { value: '84600', label: '11:30 PM' },
    ])
    expect([clockLabel(32400), clockLabel(43200), clockLabel(64800)]).toEqual(['9:00 AM', '12:00 PM', '6:00 PM'])
  })

  it('keeps the meeting service secret in a password field', () => {
    expect(field('ZelqZoomClientSecret').control).toBe('password')
  })
})

describe('the list of server services', () => {
  it('names each service with its state', () => {
    const rows = serviceRows({ emailIndex: true, fileIndex: false, sharingDb: null, zoom: false }, false)
    expect(rows).toEqual([
      ' tervalo protocol 1: Email Index initialized',
      ' tervalo protocol 2: File Index not configured',
      ' tervalo protocol 3: Sharing Database checking...',
      ' tervalo protocol 4: Collabora not configured',
      ' tervalo protocol 5: Zoom not configured',
    ])
  })
})
