// The outgoing HTML's lists and paragraphs.
import { describe, expect, it } from 'vitest'
import { normalizeOutgoingHtml } from './outgoingHtml'

const FLAT = 'margin:0;padding:0;'

describe('normalizeOutgoingHtml', () => {
  it.each([
    ['nothing stays nothing', '', ''],
    ['an empty editor becomes one flat paragraph holding a blank', '<p></p>', `<div style="${FLAT}"><p style="${FLAT}">&nbsp;</p></div>`],
    ['a paragraph with attributes keeps them', '<p class="x">a</p><p>b</p>', `<div style="${FLAT}"><p class="x">a</p><p style="${FLAT}">b</p></div>`],
    ['a line break alone becomes a blank', '<p><br></p>', `<div style="${FLAT}"><p style="${FLAT}">&nbsp;</p></div>`],
    [
      'an empty paragraph with a style (a reopened draft) keeps its line too',
      '<p style="margin: 0px;">a</p><p style="margin: 0px;"></p><p class="x"><br></p>',
      `<div style="${FLAT}"><p style="margin: 0px;">a</p><p style="margin: 0px;">&nbsp;</p><p class="x">&nbsp;</p></div>`,
    ],
    [
      'checkboxes and empty labels go',
      '<p>x<input type="checkbox"><label></label><label>kept</label></p>',
      `<div style="${FLAT}"><p style="${FLAT}">x<label>kept</label></p></div>`,
    ],
  ])('%s', (_, html, expected) => {
    expect(normalizeOutgoingHtml(html)).toBe(expected)
  })

  it('writes task lists as checked and open boxes without list marks', () => {
    const html =
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><label><input type="checkbox" checked></label><div><p>done</p></div></li>' +
      '<li data-type="taskItem" data-checked="false"><div>open</div></li></ul>'
    const out = new DOMParser().parseFromString(normalizeOutgoingHtml(html), 'text/html')
    const list = out.querySelector('ul')!
    expect(list.getAttribute('style')).toBe('list-style: none; padding-left: 0;')
    expect(list.hasAttribute('data-type')).toBe(false)
    expect([...list.querySelectorAll('li')].map((item) => item.textContent)).toEqual(['☑ done', '☐ open'])
    expect(list.querySelector('li')!.attributes.length).toBe(0)
    expect(list.querySelector('span')!.getAttribute('style')).toBe("font-family: 'Segoe UI Symbol', Arial Unicode MS, sans-serif;")
    expect(out.querySelector('input')).toBeNull()
  })
})
