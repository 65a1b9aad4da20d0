import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { HttpCallOptions, HttpCallResult } from '../core/httpCall'
import { createZoomMeeting, formatZoomMeetingDetails, isZoomConfigured, NOT_CONFIGURED, type ZoomMeeting } from './zoomMeetings'

const fake = vi.hoisted(() => ({
  prefs: {} as Record<string, string>,
  calls: [] as { url: string; options: HttpCallOptions }[],
  answer: { responseCode: 200, responseText: 'OK', body: '' } as HttpCallResult,
}))
vi.mock('../core/prefs', () => ({ prefText: (name: string) => fake.prefs[name] ?? '' }))
vi.mock('../core/httpCall', () => ({
  httpCall: async (url: string, options: HttpCallOptions) => {
    fake.calls.push({ url, options })
    return fake.answer
  },
}))

const CONFIGURED = { ZelqZoomEnabled: 'YES', ZelqZoomAccountId: 'acc', ZelqZoomClientId: 'cli', ZelqZoomClientSecret: 'sec' }
const answerWith = (body: unknown, responseCode = 200) => {
  fake.answer = { responseCode, responseText: 'OK', body: typeof body === 'string' ? body : JSON.stringify(body) }
}

beforeEach(() => {
  fake.prefs = { ...CONFIGURED }
  fake.calls = []
  answerWith({ success: true, meeting: { id: 1 } })
})

describe('whether meetings can be made', () => {
  it.each([
    ['all set', {}, true],
    ['switched off', { ZelqZoomEnabled: 'NO' }, false],
    ['no account id', { ZelqZoomAccountId: '' }, false],
    ['no client id', { ZelqZoomClientId: '' }, false],
    ['no client secret', { ZelqZoomClientSecret: '' }, false],
  ])('%s', (_, change, configured) => {
    Object.assign(fake.prefs, change)
    expect(isZoomConfigured()).toBe(configured)
  })
})

describe('creating a meeting', () => {
  it('posts the request to the service and reads the meeting from its answer', async () => {
    fake.prefs.ZelqZoomAPIUrl = 'https://zoom-bridge.example.test/'
    answerWith({
      success: true,
      meeting: {
        id: 987654321,
        join_url: 'https://zoom.us/j/987654321',
        password: 'pw1',
        h323_password: '555',
        start_url: 'https://zoom.us/s/987654321',
        settings: { global_dial_in_numbers: [{ number: '+49 30 1234', country_name: 'Germany', country: 'DE' }, { number: '+1 555' }] },
      },
    })
    const meeting = await createZoomMeeting({ topic: 'Review', duration: 45, timezone: 'Europe/Vienna', startTime: '2026-12-15T10:00:00' })
    expect(fake.calls).toHaveLength(1)
    const { url, options } = fake.calls[0]!
    expect(url).toBe('https://zoom-bridge.example.test/api/zoom/create-meeting')
    expect(options).toMatchObject({ method: 'POST', contentType: 'application', contentSubtype: 'json', timeout: 30 })
    expect(JSON.parse(options.body!)).toEqual({
      title: 'Review',
      duration: 45,
      timezone: 'Europe/Vienna',
      credentials: { accountId: 'acc', clientId: 'cli', clientSecret: 'sec' },
      start_time: '2026-12-15T10:00:00',
    })
    expect(meeting).toEqual({
      meetingId: '987654321',
      joinUrl: 'https://zoom.us/j/987654321',
      password: 'pw1',
      pstnPassword: '555',
      startUrl: 'https://zoom.us/s/987654321',
      topic: 'Review',
      dialNumbers: [
        { number: '+49 30 1234', country_name: 'Germany', country: 'DE' },
        { number: '+1 555', country_name: '', country: '' },
      ],
    })
  })

  it.each([
    ['no arguments and no default duration', {}, {}, { title: 'Meeting', duration: 60, timezone: 'Europe/Berlin' }],
    ['a default duration that is no number', { ZelqZoomDefaultDuration: 'abc' }, {}, { duration: 60 }],
    ['a default duration from the preferences', { ZelqZoomDefaultDuration: '25' }, {}, { duration: 25 }],
  ])('fills the request with defaults: %s', async (_, prefs, request, expected) => {
    Object.assign(fake.prefs, prefs)
    await createZoomMeeting(request)
    const body = JSON.parse(fake.calls[0]!.options.body!)
    expect(body).toMatchObject(expected)
    expect(body).not.toHaveProperty('start_time')
  })

  it.each([
    ['a missing client secret', { ZelqZoomClientSecret: '' }, undefined, NOT_CONFIGURED],
    ['an answer other than 200', {}, [{ error: 'x' }, 502], 'Zoom server error: 502 {"error":"x"}'],
    ['an answer that is no JSON', {}, ['<html>', 200], 'Failed to create Zoom meeting'],
    ['success false without a reason', {}, [{ success: false }], 'Failed to create Zoom meeting'],
    ['success false with a reason', {}, [{ success: false, error: 'Invalid client' }], 'Invalid client'],
  ] as const)('fails with a clear text on %s', async (_, prefs, answer, message) => {
    Object.assign(fake.prefs, prefs)
    if (answer) answerWith(answer[0], answer[1])
    await expect(createZoomMeeting({ topic: 'T' })).rejects.toThrow(message)
  })

  it.each([
    ['plain http to another host', 'http://zoom-bridge.example.test', false],
    ['another scheme', 'ftp://zoom-bridge.example.test', false],
    ['no address at all', 'not a url', false],
    ['a loopback host name over http', 'http://localhost:5001', true],
    ['the IPv6 loopback over http', 'http://[::1]:5001', true],
    ['the default loopback address', '', true],
  ])('calls the service only over https or on loopback: %s', async (_, address, allowed) => {
    fake.prefs.ZelqZoomAPIUrl = address
    const created = createZoomMeeting({})
    if (allowed) {
      await created
      expect(fake.calls[0]!.url).toBe((address || 'http://127.0.0.1:5001') + '/api/zoom/create-meeting')
    } else {
      await expect(created).rejects.toThrow(/meeting service/)
      expect(fake.calls, 'the credentials never leave').toHaveLength(0)
    }
  })
})

describe('the details block', () => {
  const meeting: ZoomMeeting = {
    meetingId: '42',
    joinUrl: 'https://zoom.us/j/42',
    password: 'pw',
    pstnPassword: '',
    startUrl: '',
    topic: 'T',
    dialNumbers: [],
  }

  it('holds four lines when there are no dial-in numbers', () => {
    expect(formatZoomMeetingDetails(meeting)).toBe('Zoom Meeting Details:\nMeeting ID: 42\nPassword: pw\nJoin URL: https://zoom.us/j/42\n')
  })

  it('adds the one-tap line and every number, with the telephone password before the other', () => {
    const numbers = [
      { number: '+49 30', country_name: 'Germany', country: 'DE' },
      { number: '+43 1', country_name: 'Austria', country: 'AT' },
    ]
    expect(formatZoomMeetingDetails({ ...meeting, pstnPassword: '777', dialNumbers: numbers })).toBe(
      [
        'Zoom Meeting Details:',
        'Meeting ID: 42',
        'Password: pw',
        'Join URL: https://zoom.us/j/42',
        '',
        'One tap mobile:',
        '+49 30,,42#,,,,*777#',
        '',
        'Dial by location:',
        '+49 30 Germany',
        '+43 1 Austria',
        'Meeting ID: 42',
        'Passcode: 777',
        '',
      ].join('\n'),
    )
    expect(formatZoomMeetingDetails({ ...meeting, dialNumbers: numbers.slice(0, 1) })).toContain('+49 30,,42#,,,,*pw#\n')
  })
})
