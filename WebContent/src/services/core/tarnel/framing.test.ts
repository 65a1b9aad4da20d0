import { describe, expect, it } from 'vitest'
import { buildRequest, formRequestBody } from './framing'
import { xmlEscape } from './xml'

describe('framing a request', () => {
  it.each([
    [
      'arguments in order with the id last',
      'folderClose',
      { folder: 'INBOX-MM-1', id: 'req_7' },
      '<TARNEL><folderClose folder="INBOX-MM-1" id="req_7"/></TARNEL>',
    ],
    [
      'an absent value left out, an empty one kept, numbers in decimal',
      'x',
      { a: undefined, b: null, c: '', n: 42, id: 'req_1' },
      '<TARNEL><x c="" n="42" id="req_1"/></TARNEL>',
    ],
    ['attribute values escaped', 'x', { v: `a&b<c>"d'`, id: 'req_1' }, '<TARNEL><x v="a&amp;b&lt;c&gt;&quot;d&apos;" id="req_1"/></TARNEL>'],
    [
      'body sent as given, never as an attribute',
      'prefsStore',
      { body: '<Language>de</Language>', id: 'req_2' },
      '<TARNEL><prefsStore id="req_2"><Language>de</Language></prefsStore></TARNEL>',
    ],
    ['an empty body gives an empty element', 'noop', { body: '', id: 'req_3' }, '<TARNEL><noop id="req_3"/></TARNEL>'],
  ])('%s', (_, name, args, expected) => {
    expect(buildRequest(name, args)).toBe(expected)
  })

  it("keeps the caller's own id key in its place", () => {
    // the client spreads the arguments and sets id, so an existing key keeps its position
    const args = { id: 'mine', folder: 'INBOX-MM-1' }
    expect(buildRequest('folderClose', { ...args, id: 'req_1' })).toBe('<TARNEL><folderClose id="req_1" folder="INBOX-MM-1"/></TARNEL>')
  })

  it('writes a request body of flat nodes with escaped attributes and text', () => {
    const requestBody = formRequestBody({ xml: { node: 'index', atts: { from: '0', till: '999' } } })
    expect(buildRequest('folderBrowse', { folder: 'INBOX-MM-1', requestBody, id: 'req_4' })).toBe(
      '<TARNEL><folderBrowse folder="INBOX-MM-1" id="req_4"><index from="0" till="999"/></folderBrowse></TARNEL>',
    )
    const fields = formRequestBody({
      xmlList: ['Subject', 'Content-Type', 'INTERNALDATE', 'SIZE'].map((text) => ({ node: 'field', body: { text } })),
      xml: { node: 'ignored' },
    })
    expect(buildRequest('x', { requestBody: fields, id: 'req_5' })).toBe(
      '<TARNEL><x id="req_5"><field>Subject</field><field>Content-Type</field><field>INTERNALDATE</field><field>SIZE</field></x></TARNEL>',
    )
    const escaped = formRequestBody({ xml: { node: 'n', atts: { q: 'a"b' }, body: { text: 'x<y&z' } } })
    expect(escaped.toXml()).toBe('<n q="a&quot;b">x&lt;y&amp;z</n>')
    expect(buildRequest('x', { requestBody: formRequestBody({ xmlList: [] }), id: 'req_6' })).toBe('<TARNEL><x id="req_6"/></TARNEL>')
  })

  it('escapes the ampersand first', () => {
    expect(xmlEscape('&lt;')).toBe('&amp;lt;')
  })
})
