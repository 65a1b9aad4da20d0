// @vitest-environment jsdom
import { Editor } from '@tiptap/vue-3'
import { afterEach, describe, expect, it } from 'vitest'
import { initI18n } from '../../i18n/setup'
import { normalizeOutgoingHtml } from '../../services/mail/composer/outgoingHtml'
import { buildOutgoingHtml, splitStoredDraftBody } from '../../services/mail/composer/quotedContent'
import { COMPOSER_EXTENSIONS } from './composerExtensions'

initI18n()

const editors: Editor[] = []
function editorWith(content: string): Editor {
  const element = document.body.appendChild(document.createElement('div'))
  const editor = new Editor({ element, extensions: COMPOSER_EXTENSIONS, content })
  editors.push(editor)
  return editor
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy()
  document.body.innerHTML = ''
})

describe('the composer editor HTML', () => {
  it.each([
    ['a styled paragraph keeps its style', '<p style="margin-left: 40px; color: red;">x</p>', '<p style="margin-left: 40px; color: red;">x</p>'],
    [
      'an inline image keeps source and size',
      '<p><img src="data:image/png;base64,AAAA" width="120" height="80"></p>',
      '<p><img src="data:image/png;base64,AAAA" width="120" height="80"></p>',
    ],
    [
      'a link opens in a new window without an opener',
      '<p><a href="https://example.org/">x</a></p>',
      '<p><a target="_blank" rel="noopener noreferrer" href="https://example.org/">x</a></p>',
    ],
    ['a font size stays on the text style', '<p><span style="font-size: 14pt">x</span></p>', '<p><span style="font-size: 14pt;">x</span></p>'],
  ])('%s', (_name, html, expected) => {
    expect(editorWith(html).getHTML()).toBe(expected)
  })

  it('lets the alignment buttons change a paragraph that came centred', () => {
    const editor = editorWith('<p style="text-align: center; color: red;">x</p>')
    expect(editor.getHTML()).toBe('<p style="text-align: center; color: red;">x</p>')
    editor.commands.setTextAlign('right')
    expect(editor.getHTML()).toBe('<p style="text-align: right; color: red;">x</p>')
  })

  it('keeps a cell background colour from its style and writes the data attribute too', () => {
    const html = editorWith(
      '<table><tbody><tr><td style="background-color: #ff0000">a</td><th data-background-color="#00ff00">b</th></tr></tbody></table>',
    ).getHTML()
    const table = new DOMParser().parseFromString(html, 'text/html').querySelector('table')!
    expect(table.className).toBe('email-table')
    const [cell, header] = [table.querySelector('td')!, table.querySelector('th')!]
    expect(cell.getAttribute('data-background-color')).toMatch(/^(#ff0000|rgb\(255, 0, 0\))$/)
    expect(cell.style.backgroundColor).toMatch(/^(#ff0000|rgb\(255, 0, 0\))$/)
    expect(header.getAttribute('data-background-color')).toBe('#00ff00')
    expect(header.style.backgroundColor).toMatch(/^(#00ff00|rgb\(0, 255, 0\))$/)
  })

  it.each([
    ['border-color: #abc', /border: 1px solid (#abc|rgb\(170, 187, 204\));/],
    ['border: 2px dashed rgb(1, 2, 3)', /border: 1px solid rgb\(1, 2, 3\);/],
    ['border: 1px solid navy', /border: 1px solid navy;/],
  ])('takes the border colour of "%s"', (style, written) => {
    const html = editorWith(`<table><tbody><tr><td style="${style}">a</td></tr></tbody></table>`).getHTML()
    expect(html).toMatch(written)
  })
})

describe('pasted or loaded HTML', () => {
  const hostile =
    '<p onclick="alert(1)">a<script>alert(2)</script><a href="javascript:alert(3)">b</a></p>' +
    '<table class="fixed inset-0"><tbody><tr><td data-background-color="red; position: fixed; inset: 0">c</td></tr></tbody></table>' +
    '<p><img src="x" onerror="alert(4)"></p><object data="x.swf"></object><style>body{display:none}</style>'

  it.each([
    ['loaded', (editor: Editor) => editor.commands.setContent(hostile)],
    ['pasted', (editor: Editor) => editor.view.pasteHTML(hostile, new Event('paste') as ClipboardEvent)],
  ])('cannot run script or restyle the page when %s', (_way, put) => {
    const editor = editorWith('')
    put(editor)
    const html = editor.getHTML()
    expect(html).toContain('<img src="x">')
    expect(html).toContain('class="email-table"')
    expect(html).not.toMatch(/onclick|onerror|alert|<script|javascript:|<object|<style|position|inset/)
  })
})

describe('the word and character counts', () => {
  const reopened = (editorHtml: string) =>
    splitStoredDraftBody(normalizeOutgoingHtml(buildOutgoingHtml(editorHtml, '<b>Sig</b>', '<p>quoted</p>'))).editorHtml
  it.each([
    ['a new editor', '', 0, 0],
    ['a reopened draft of empty paragraphs', reopened('<p></p><p><br></p><p></p>'), 0, 0],
    ['a reopened draft with text', reopened('<p>two words</p><p></p>'), 2, 9],
    ['words joined by a blank that does not break', '<p>a&nbsp;b</p>', 2, 3],
  ])('%s', (_name, content, words, characters) => {
    const counts = editorWith(content).storage.characterCount
    expect([counts.words(), counts.characters()]).toEqual([words, characters])
  })
})
