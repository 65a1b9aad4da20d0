// @vitest-environment jsdom
// jsdom parses HTML as browsers do; the sanitiser's safety rests on that parse.
import { describe, expect, it } from 'vitest'
import { sanitizeEmailHtml } from './sanitizeEmailHtml'
import hostileMail from './testdata/hostileMail.json'

function parse(html: string): Document {
  return new DOMParser().parseFromString(`<!DOCTYPE html><body>${html}`, 'text/html')
}

/** Everything in a sanitised result that could act: elements, handlers and script-bearing URLs. */
function activeParts(html: string): string[] {
  const found: string[] = []
  const doc = parse(html)
  const acting =
    'script, iframe, frame, object, embed, applet, form, input, button, textarea, select, base, meta, link, svg, math, template, noscript, video, audio, source, portal'
  for (const element of doc.querySelectorAll(acting)) found.push(`<${element.localName}>`)
  for (const element of doc.querySelectorAll('*')) {
    for (const attribute of element.attributes) {
      const value = attribute.value.replace(/[\s\u0000-\u001f]/g, '').toLowerCase()
      if (attribute.name.startsWith('on')) found.push(`${element.localName}[${attribute.name}]`)
      if (/^(?:javascript|vbscript|data:text)/.test(value)) {
        found.push(`${element.localName}[${attribute.name}=${attribute.value}]`)
      }
      if (['action', 'formaction', 'xlink:href', 'srcdoc', 'http-equiv'].includes(attribute.name)) {
        found.push(`${element.localName}[${attribute.name}]`)
      }
      // The library empties "is" rather than removing it; an empty one upgrades nothing.
      if (attribute.name === 'is' && attribute.value) found.push(`${element.localName}[is]`)
    }
  }
  return found
}

describe('hostile message HTML', () => {
  it.each(hostileMail.map((row) => [row.name, row.html, row.kept]))('%s cannot act', (_name, html, kept) => {
    const clean = sanitizeEmailHtml(html)
    expect(activeParts(clean)).toEqual([])
    expect(clean).toContain(kept)
  })

  it("names and ids cannot replace the document's own properties", () => {
    const doc = parse(sanitizeEmailHtml('<img name="cookie" src="a.png"><p id="location">x</p>'))
    expect(doc.querySelector('img')?.getAttribute('name')).toBe('user-content-cookie')
    expect(doc.querySelector('p')?.id).toBe('user-content-location')
  })

  it('keeps a style element, whose rules only reach the message frame', () => {
    const html = '<style>p.note { color: #333; margin: 0 }</style><p class="note">x</p>'
    expect(sanitizeEmailHtml(html)).toBe(html)
  })

  it.each([
    ['remote image', '<img src="https://images.example.test/logo.png" alt="Logo">', 'src="https://images.example.test/logo.png"'],
    ['tracking pixel', '<img src="http://track.example.test/open?id=42" width="1" height="1">', 'src="http://track.example.test/open?id=42"'],
    ['inline data image', '<img src="data:image/png;base64,iVBORw0KGgo=">', 'src="data:image/png;base64,iVBORw0KGgo="'],
    ['relative image', '<img src="/images/a.png">', 'src="/images/a.png"'],
  ])('keeps a %s, as formatted mail needs pictures', (_name, html, kept) => {
    expect(sanitizeEmailHtml(html)).toContain(kept)
  })

  it.each([
    ['https://example.test/a', true],
    ['HTTP://example.test/a', true],
    ['mailto:someone@example.test', true],
    ['tel:+4930123', true],
    ['/relative/path?x=1', true],
    ['page.html', true],
    ['#section', false],
    ['#', false],
    ['ftp://example.test/file', false],
    ['file:///etc/passwd', false],
    ['sms:+4930123', false],
    ['intent://scan/#Intent;scheme=zxing;end', false],
  ])('a link to %s keeps its address: %s', (href, kept) => {
    const link = parse(sanitizeEmailHtml(`<a href="${href}">x</a>`)).querySelector('a')!
    expect(link.getAttribute('href')).toBe(kept ? href : null)
    expect(link.getAttribute('target')).toBe('_blank')
    expect(link.getAttribute('rel')).toBe('noopener noreferrer')
  })
})

describe('message styles', () => {
  function styleOf(html: string, selector = 'body > *'): string | null {
    return parse(sanitizeEmailHtml(html)).querySelector(selector)?.getAttribute('style') ?? null
  }

  it.each([
    [
      'allowed properties pass, colour words after "; " become hex, position is dropped',
      '<p style="font-weight: bold; color: red; position: absolute">x</p>',
      'font-weight: bold; color: #FF0000 !important',
    ],
    ['a colour word right after the opening quote stays a word', '<p style="color:red">x</p>', 'color: red !important'],
    ['a highlight without background becomes the background', '<p style="mso-highlight: yellow">x</p>', 'background-color: #FFFF00 !important'],
    ['a highlight that is no colour word is used as written', '<p style="mso-highlight:#123456">x</p>', 'background-color: #123456 !important'],
    [
      'a highlight with its own background keeps the background',
      '<p style="mso-highlight: yellow; background: #eee">x</p>',
      'background: #eee !important',
    ],
    ['a background colour word becomes background-color', '<p style="x:1; background : navy">x</p>', 'background-color: #000080 !important'],
    ['an expression() value is dropped', '<p style="width: expression(alert(1)); height: 10px">x</p>', 'height: 10px'],
    ['a javascript: URL value is dropped', '<p style="background: url(javascript:alert(1)); margin: 0">x</p>', 'margin: 0'],
    [
      'layout tricks and bindings are dropped',
      '<div style="position:fixed; top:0; left:0; z-index:9999; behavior:url(x.htc); -moz-binding:url(x.xml); transform:scale(9)">x</div>',
      null,
    ],
    ['double quotes in values become single quotes', '<p style="font-family: &quot;Segoe UI&quot;, Arial">x</p>', "font-family: 'Segoe UI', Arial"],
    ["a sender's own !important is not doubled", '<p style="margin:0; color: #333 !important">x</p>', 'margin: 0; color: #333 !important'],
    ['empty and malformed declarations are dropped', '<p style=";; color ; :red; font-size: 12px;">x</p>', 'font-size: 12px'],
  ])('%s', (_name, html, style) => {
    expect(styleOf(html)).toBe(style)
  })

  it('keeps every declaration of an Outlook style written in single quotes', () => {
    const html = `<span style='font-size:11.0pt;font-family:"Calibri",sans-serif;color:#1F497D'>x</span>`
    expect(styleOf(html)).toBe("font-size: 11.0pt; font-family: 'Calibri',sans-serif; color: #1F497D !important")
  })

  it.each([
    ['font-family:"Arial"', "font-family:'Arial'"],
    [`font-family:'Arial', "Helvetica"`, "font-family:'Arial','Helvetica'"],
    ['FONT-FAMILY:&quot;Tahoma&quot;', "font-family:'Tahoma'"],
  ])('writes the family names of %s in single quotes inside style elements', (rule, written) => {
    expect(sanitizeEmailHtml(`<style>p { ${rule} }</style>`)).toContain(written)
  })

  it.each([
    ['a colour word', '<font color="red">x</font>', 'color: #FF0000 !important'],
    ['bare hex digits', '<font color="1f497d">x</font>', 'color: #1f497d !important'],
    ['a hex colour', '<font color="#1F497D" style="font-size: 12px">x</font>', 'font-size: 12px; color: #1F497D !important'],
    ['a colour the style already sets', '<font color="red" style="color: #00f">x</font>', 'color: #00f !important'],
    [
      'a background the style sets',
      '<font color="#f00" style="background-color: #eee">x</font>',
      'background-color: #eee !important; color: #f00 !important',
    ],
    ['anything but a colour', '<font color="red; background: url(https://t.test/p)">x</font>', null],
  ])('a font element with %s shows its colour as style', (_name, html, style) => {
    const font = parse(sanitizeEmailHtml(html)).querySelector('font')!
    expect(font.getAttribute('style')).toBe(style)
    expect(font.hasAttribute('color')).toBe(false)
  })

  it('an inline picture keeps its part name and loads nothing', () => {
    const img = parse(sanitizeEmailHtml('<img src="cid:image001.png@01D9A1B2.C3D4E5F0" alt="logo">')).querySelector('img')!
    expect(img.getAttribute('data-cid')).toBe('image001.png@01D9A1B2.C3D4E5F0')
    expect(img.hasAttribute('src')).toBe(false)
  })

  it('colour words are rewritten wherever a colour declaration names them, text included', () => {
    expect(sanitizeEmailHtml('<p>The color: red; is bold</p>')).toBe('<p>The color:#FF0000; is bold</p>')
    expect(sanitizeEmailHtml('<p style="x:1; color: darkred">x</p>')).toContain('color: darkred !important')
  })
})
