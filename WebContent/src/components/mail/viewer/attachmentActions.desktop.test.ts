// Attachments opened in the desktop window: from the offline attachment cache when it holds
// the part (also offline), else from the server through the host's file commands; the
// full-screen viewer goes to the server every time and types parts by their file names.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flattenMessages, registerLocale } from '../../../i18n'
import { enMessages } from '../../../i18n/en'
import { isOffline } from '../../../services/core/connectivity'
import { cacheAttachment, getCachedAttachment } from '../../../services/mail/cache/attachmentCache'
import { deleteCacheDb } from '../../../services/mail/cache/cacheDb'
import { forgetCacheUser, setCacheUsername } from '../../../services/mail/cache/recordEncoding'
import { downloadAttachment, FULL_SCREEN_OPENING, viewAttachment } from './attachmentActions'
import type { ShownAttachment, ShownMessage } from './messageView'

vi.mock('../../../services/core/tarnel', () => ({
  getTARNELClient: () => ({ getBaseUrl: () => 'https://server.test/', getSessionId: () => 'S1' }),
}))

const MESSAGE: ShownMessage = { uid: '7', folder: 'INBOX' }
const REPORT: ShownAttachment = { filename: 'report.PDF', type: 'application/x-report', size: 5, partId: '2' }
const PART_URL = 'https://server.test/Session/S1/MIME/INBOX-MM-1/7-2-B/report.PDF'

let calls: { cmd: string; args: Record<string, unknown> }[]
let refuse: Set<string>
let alerts: string[]
let fetched: string[]
let clickedLinks: string[]

registerLocale('en', flattenMessages(enMessages))

beforeEach(() => {
  calls = []
  refuse = new Set()
  alerts = []
  fetched = []
  clickedLinks = []
  window.__TERVALO__ = {
    invoke: vi.fn(async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args })
      if (refuse.has(cmd)) throw 'no program took it'
      return null
    }),
    transformCallback: () => 1,
  }
  vi.stubGlobal('alert', (text: unknown) => void alerts.push(String(text)))
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    clickedLinks.push(this.href)
  })
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      fetched.push(String(url))
      return new Response('fresh')
    }),
  )
  setCacheUsername('anna')
})

afterEach(async () => {
  delete window.__TERVALO__
  isOffline.value = false
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
  forgetCacheUser()
  await deleteCacheDb()
})

const decoded = (call: { args: Record<string, unknown> }) => atob(String(call.args.base64Data))

async function eventually<T>(read: () => Promise<T | null>): Promise<T> {
  for (let tries = 0; tries < 200; tries += 1) {
    const value = await read()
    if (value) return value
    await new Promise((done) => setTimeout(done, 5))
  }
  throw new Error('never came')
}

describe('the reading pane in the desktop window', () => {
  it.each([
    ['view', viewAttachment],
    ['download', downloadAttachment],
  ])('%s: a cached part opens from the cache without the network, also offline', async (_action, act) => {
    await cacheAttachment('INBOX', '7', '2', 'report.PDF', 'application/pdf', new Blob(['cached']))
    isOffline.value = true
    await act(MESSAGE, REPORT)
    expect(calls.map((call) => call.cmd)).toEqual(['save_to_temp_and_open'])
    expect(decoded(calls[0]!)).toBe('cached')
    expect(calls[0]!.args).toMatchObject({ filename: 'report.PDF', mimeType: 'application/x-report' })
    expect(fetched).toEqual([])
    expect(alerts).toEqual([])
  })

  it('says an uncached part is not available offline, and asks nothing of the host', async () => {
    isOffline.value = true
    await viewAttachment(MESSAGE, REPORT)
    expect(alerts).toEqual(['Attachment not available offline'])
    expect(calls).toEqual([])
  })

  it('opens an uncached part from the server and keeps a copy for reading offline', async () => {
    await viewAttachment(MESSAGE, REPORT)
    expect(calls).toEqual([
      { cmd: 'download_and_open', args: { url: PART_URL, filename: 'report.PDF', mimeType: 'application/x-report', program: 'system' } },
    ])
    const kept = await eventually(() => getCachedAttachment('INBOX', '7', '2'))
    expect(await kept.data.text()).toBe('fresh')
    expect(fetched).toEqual([PART_URL])
  })
})

describe('the full-screen viewer in the desktop window', () => {
  it('goes to the server whatever the cache holds, types the part by its name, and keeps no copy', async () => {
    await cacheAttachment('INBOX', '7', '3', 'other.txt', 'text/plain', new Blob(['x']))
    isOffline.value = true
    await viewAttachment(MESSAGE, REPORT, FULL_SCREEN_OPENING)
    expect(calls).toEqual([
      { cmd: 'download_and_open', args: { url: PART_URL, filename: 'report.PDF', mimeType: 'application/pdf', program: 'system' } },
    ])
    expect(alerts).toEqual([])
    await new Promise((done) => setTimeout(done, 20))
    expect(await getCachedAttachment('INBOX', '7', '2')).toBeNull()
  })

  it.each([
    ['no program took it', true, [PART_URL]],
    ['a program opened it', false, []],
  ])('download: the browser saves the part when %s', async (_case, refused, links) => {
    if (refused) refuse.add('download_and_open')
    await downloadAttachment(MESSAGE, { ...REPORT, filename: 'notes.bin' }, FULL_SCREEN_OPENING)
    expect(calls.map((call) => [call.cmd, call.args.mimeType])).toEqual([['download_and_open', 'application/octet-stream']])
    expect(clickedLinks).toEqual(links.map((link) => link.replace('report.PDF', 'notes.bin')))
  })
})
