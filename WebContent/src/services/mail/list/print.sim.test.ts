// The printable page of a message and its PDF export through the server's URL request.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { setLocale } from '../../../i18n'
import { initI18n } from '../../../i18n/setup'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { buildPrintHtml, exportMessagePdf, pdfFileName } from './print'

const session = useSignedInSimulator()
beforeAll(() => {
  initI18n()
  setLocale('en')
})
afterEach(() => vi.restoreAllMocks())

const MESSAGE = {
  subject: 'Q3 <report>: final (draft)',
  from: 'Mallory <m@example.test>"><script>x()</script>',
  to: 'anna@example.test',
  cc: 'Lea & Co <lea@example.test>',
  date: new Date(2026, 0, 2, 9, 0),
  attachments: [{ filename: '<img src=x onerror=y()>.pdf', size: 2048 }],
}

describe('the printable page', () => {
  it('escapes every header text, forbids script and lists the attachments', () => {
    const page = buildPrintHtml(MESSAGE, '<p>Body words</p>')
    const doc = new DOMParser().parseFromString(page, 'text/html')
    expect(doc.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content')).toMatch(/script-src 'none'/)
    expect(doc.querySelectorAll('script, img, [onclick]')).toHaveLength(0)
    expect(doc.title).toBe('Q3 <report>: final (draft)')
    const header = doc.querySelector('table.header')!.textContent!
    expect(header).toContain('Mallory <m@example.test>"><script>x()</script>')
    expect(header).toContain('Cc:Lea & Co <lea@example.test>')
    expect(doc.querySelector('.body')!.innerHTML).toBe('<p>Body words</p>')
    expect(doc.querySelector('.attachments')!.textContent).toMatch(/^1 attachment<img src=x onerror=y\(\)>\.pdf2\.0 KB$/)
  })

  it.each([
    ['Q3 report: final (draft)', 'Q3 report_ final _draft_.pdf'],
    ['', 'email.pdf'],
  ])('names the PDF of "%s" %s', (subject, name) => {
    expect(pdfFileName(subject)).toBe(name)
  })

  it('titles a message without subject "(No Subject)"', () => {
    expect(new DOMParser().parseFromString(buildPrintHtml({}, ''), 'text/html').title).toBe('(No Subject)')
  })
})

describe('the PDF export', () => {
  function captureDownload() {
    const blobs: Blob[] = []
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      blobs.push(blob as Blob)
      return 'blob:pdf'
    })
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined)
    const names: string[] = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download)
    })
    return { blobs, names }
  }

  it('posts the page to one "/convert-to-pdf" and downloads the answer', async () => {
    await session.signIn()
    session.sim.configure({ urls: { 'https://bridge.test/convert-to-pdf': { body: JSON.stringify({ pdf: btoa('%PDF-1.4 fake') }) } } })
    const { blobs, names } = captureDownload()
    await exportMessagePdf({ subject: 'Q3 report: final (draft)' }, '<p>x</p>', 'https://bridge.test//')
    expect(names).toEqual(['Q3 report_ final _draft_.pdf'])
    expect(blobs[0]!.type).toBe('application/pdf')
    expect(await blobs[0]!.text()).toBe('%PDF-1.4 fake')
    const [sent] = session.sim.retrievals(USER)
    expect(sent).toMatchObject({ url: 'https://bridge.test/convert-to-pdf', timeout: 15, method: 'POST', contentType: 'application/json' })
    expect(JSON.parse(sent!.body!)).toEqual({ html: buildPrintHtml({ subject: 'Q3 report: final (draft)' }, '<p>x</p>') })
  })

  it.each([
    ['an answer without PDF', { body: JSON.stringify({ error: 'renderer down' }) }, 'No PDF data in response: renderer down'],
    ['a refused conversion', { responseCode: 500, responseText: 'Internal Error', body: '' }, 'PDF conversion failed: 500 Internal Error'],
  ])('fails on %s', async (_, answer, text) => {
    await session.signIn()
    session.sim.configure({ urls: { 'https://bridge.test/convert-to-pdf': answer } })
    const { names } = captureDownload()
    await expect(exportMessagePdf({ subject: 'x' }, '', 'https://bridge.test')).rejects.toThrow(text)
    expect(names).toEqual([])
  })
})
