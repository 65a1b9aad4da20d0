// The server's rendering of a note is read as an inert document.
import { describe, expect, it } from 'vitest'
import { readRenderedNote } from './noteRendering'

describe('reading a rendered note', () => {
  it('takes the title beside "Subject" and the text body, and runs nothing the page carries', () => {
    const ran: string[] = []
    ;(window as unknown as { noteScript: (what: string) => void }).noteScript = (what) => ran.push(what)
    const html =
      '<html><body><script>noteScript("page")</script><table><tr><td class="rfcfieldname">From</td><td>Anna</td></tr>' +
      '<tr><td class="rfcfieldname">Subject</td><td>Plan &amp; more</td></tr></table>' +
      '<div class="letterText">Line one<br>Line two<img src="x" onerror="noteScript(\'img\')"><script>noteScript("body")</script></div></body></html>'
    const note = readRenderedNote(html)
    expect(note?.title).toBe('Plan & more')
    expect(note?.body).toContain('Line one')
    expect(note?.htmlBody).toContain('<br>')
    expect(ran).toEqual([])
    expect(document.body.innerHTML).not.toContain('letterText')
  })

  it.each([
    ['the message body class', '<div class="tervalo-RFC822-body">Only text</div>', 'Only text'],
    ['no body at all', '<p>nothing</p>', null],
  ])('falls back to %s', (_what, html, body) => {
    expect(readRenderedNote(html)?.body ?? null).toBe(body)
  })
})
