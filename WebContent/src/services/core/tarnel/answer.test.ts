import { describe, expect, it } from 'vitest'
import { parseAnswer } from './answer'
import { elementToObject, parseXmlDocument } from './xml'

function element(xml: string) {
  return elementToObject(parseXmlDocument(xml)!.documentElement)
}

describe('reading an answer', () => {
  it('collects the elements of the request, hands on those without id and drops those of other requests', () => {
    const answer = parseAnswer(
      '<TARNEL><item id="req_3" n="1"/><folderReport folder="INBOX-MM-1"/><item id="req_2"/><item id=""/><response id="req_3"/></TARNEL>',
      'req_3',
    )
    expect(answer.data).toEqual([{ _tagName: 'item', id: 'req_3', n: '1' }])
    expect(answer.unsolicited.map((e) => e._tagName)).toEqual(['folderReport', 'item'])
    expect(answer.errorText).toBeNull()
  })

  it.each([
    [
      'the server text unchanged',
      '<TARNEL><response id="req_1" errorText="Mailbox &quot;X&quot; is locked" errorNum="5"/></TARNEL>',
      'Mailbox "X" is locked',
    ],
    ['"Unknown error" for an empty text', '<TARNEL><response id="req_1" errorText=""/></TARNEL>', 'Unknown error'],
    ['the last of several', '<TARNEL><a errorText="first"/><response errorText="second"/></TARNEL>', 'second'],
  ])('takes the error text: %s', (_, xml, expected) => {
    expect(parseAnswer(xml, 'req_1').errorText).toBe(expected)
  })

  it.each([
    ['an HTML page', '<html><body><h1>500</h1><br></body></html>'],
    ['cut-off XML', '<TARNEL><item id="req_1"'],
    ['an empty body', ''],
  ])('refuses %s instead of taking it as an empty success', (_, text) => {
    expect(() => parseAnswer(text, 'req_1')).toThrow('Invalid server response: not well-formed XML')
  })
})

describe('the JSON form of an element', () => {
  it.each([
    ['attributes as text and trimmed text', '<x a="1" b="&amp;">  hi  </x>', { _tagName: 'x', a: '1', b: '&', _text: 'hi' }],
    ['no text when only blanks', '<x>   </x>', { _tagName: 'x' }],
    ['children and no text beside them', '<x>t<y/></x>', { _tagName: 'x', _children: [{ _tagName: 'y' }] }],
    ['the qualified name as written', '<a:Item xmlns:a="urn:x" k="v"/>', { _tagName: 'a:Item', 'xmlns:a': 'urn:x', k: 'v' }],
  ])('%s', (_, xml, expected) => {
    expect(element(xml)).toEqual(expected)
  })

  it('keeps the attributes in document order', () => {
    expect(Object.keys(element('<x z="1" a="2" m="3"/>'))).toEqual(['_tagName', 'z', 'a', 'm'])
  })
})
