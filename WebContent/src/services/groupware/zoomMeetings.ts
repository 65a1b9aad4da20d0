// Zoom meetings for events and messages, through the meeting service the
// account preferences name.
import { httpCall } from '../core/httpCall'
import { prefText } from '../core/prefs'

/** True when the account switched Zoom on and gave all three credentials. */
export function isZoomConfigured(): boolean {
  return (
    prefText('ZelqZoomEnabled') === 'YES' &&
    prefText('ZelqZoomAccountId') !== '' &&
    prefText('ZelqZoomClientId') !== '' &&
    prefText('ZelqZoomClientSecret') !== ''
  )
}

export interface ZoomDialNumber {
  number: string
  country_name: string
  country: string
}

export interface ZoomMeeting {
  meetingId: string
  joinUrl: string
  password: string
  pstnPassword: string
  startUrl: string
  topic: string
  dialNumbers: ZoomDialNumber[]
}

export interface ZoomMeetingRequest {
  topic?: string
  /** Minutes. */
  duration?: number
  timezone?: string
  startTime?: string
}

const DEFAULT_SERVICE_URL = 'http://127.0.0.1:5001'
const REQUEST_TIMEOUT_SECONDS = 30
export const NOT_CONFIGURED = 'Zoom credentials not configured. Go to Settings → Calendar → Zoom Integration.'

/**
 * The meeting service's address. It is a preference anyone with the account
 * can set, and the request carries the Zoom credentials: it goes only to an
 * https address, or to plain http on the server's own loopback.
 */
export function meetingServiceUrl(): string {
  const configured = prefText('ZelqZoomAPIUrl').trim() || DEFAULT_SERVICE_URL
  let url: URL
  try {
    url = new URL(configured)
  } catch {
    throw new Error('The meeting service address is not valid: ' + configured)
  }
  const loopback = ['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname)
  if (url.protocol !== 'https:' && !(url.protocol === 'http:' && loopback)) {
    throw new Error('The meeting service must be reached over https: ' + configured)
  }
  return configured.replace(/\/+$/, '')
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : ''
}

function defaultDuration(): number {
  const minutes = parseInt(prefText('ZelqZoomDefaultDuration'), 10)
  return Number.isNaN(minutes) ? 60 : minutes
}

export async function createZoomMeeting(request: ZoomMeetingRequest = {}): Promise<ZoomMeeting> {
  const credentials = {
    accountId: prefText('ZelqZoomAccountId'),
    clientId: prefText('ZelqZoomClientId'),
    clientSecret: prefText('ZelqZoomClientSecret'),
  }
  if (!credentials.accountId || !credentials.clientId || !credentials.clientSecret) throw new Error(NOT_CONFIGURED)
  const body: Record<string, unknown> = {
    title: request.topic || 'Meeting',
    duration: request.duration ?? defaultDuration(),
    timezone: request.timezone || 'Europe/Berlin',
    credentials,
  }
  if (request.startTime) body.start_time = request.startTime
  const answer = await httpCall(meetingServiceUrl() + '/api/zoom/create-meeting', {
    method: 'POST',
    contentType: 'application',
    contentSubtype: 'json',
    body: JSON.stringify(body),
    timeout: REQUEST_TIMEOUT_SECONDS,
  })
  if (answer.responseCode !== 200) throw new Error(`Zoom server error: ${answer.responseCode} ${answer.body}`)
  let parsed: { success?: unknown; error?: unknown; meeting?: Record<string, unknown> }
  try {
    parsed = JSON.parse(answer.body) as typeof parsed
  } catch {
    throw new Error('Failed to create Zoom meeting')
  }
  if (parsed.success !== true) throw new Error(text(parsed.error) || 'Failed to create Zoom meeting')
  const meeting = parsed.meeting ?? {}
  const settings = (meeting.settings ?? {}) as { global_dial_in_numbers?: unknown }
  const numbers = Array.isArray(settings.global_dial_in_numbers) ? (settings.global_dial_in_numbers as Record<string, unknown>[]) : []
  return {
    meetingId: text(meeting.id),
    joinUrl: text(meeting.join_url),
    password: text(meeting.password),
    pstnPassword: text(meeting.pstn_password) || text(meeting.h323_password),
    startUrl: text(meeting.start_url),
    topic: text(meeting.topic) || request.topic || 'Meeting',
    dialNumbers: numbers.map((entry) => ({ number: text(entry.number), country_name: text(entry.country_name), country: text(entry.country) })),
  }
}

/** The meeting as plain text lines for an event's description. */
export function formatZoomMeetingDetails(meeting: ZoomMeeting): string {
  const lines = ['Zoom Meeting Details:', 'Meeting ID: ' + meeting.meetingId, 'Password: ' + meeting.password, 'Join URL: ' + meeting.joinUrl]
  const phonePassword = meeting.pstnPassword || meeting.password
  if (meeting.dialNumbers.length) {
    lines.push('', 'One tap mobile:', `${meeting.dialNumbers[0]!.number},,${meeting.meetingId}#,,,,*${phonePassword}#`)
    lines.push('', 'Dial by location:', ...meeting.dialNumbers.map((entry) => `${entry.number} ${entry.country_name}`))
    lines.push('Meeting ID: ' + meeting.meetingId, 'Passcode: ' + phonePassword)
  }
  return lines.map((line) => line + '\n').join('')
}

/** The meeting service's meeting links all lie on its own domain. */
export function holdsMeetingLink(location: string): boolean {
  return /zoom\.us\//i.test(location)
}
