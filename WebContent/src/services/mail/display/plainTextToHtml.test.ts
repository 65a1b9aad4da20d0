import { describe, expect, it } from 'vitest'
import { plainTextToHtml } from './plainTextToHtml'

function links(html: string): { href: string | null; text: string; attributes: string[] }[] {
  const body = new DOMParser().parseFromString(`<body>${html}`, 'text/html').body
  return [...body.querySelectorAll('a')].map((a) => ({
    href: a.getAttribute('href'),
    text: a.textContent ?? '',
    attributes: a.getAttributeNames().sort(),
  }))
}

describe('text bodies shown as HTML', () => {
  it('shows markup the sender typed as text', () => {
    expect(plainTextToHtml('<script>alert("x")</script> & <b>')).toBe('&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &lt;b&gt;')
  })

  it('turns line feeds into line breaks', () => {
    expect(plainTextToHtml('Hello,\n\nsee you\r\nBob')).toBe('Hello,<br><br>see you\r<br>Bob')
  })

  it.each([
    ['a web address', 'Read https://example.test/a?b=1&c=2 now', 'https://example.test/a?b=1&c=2'],
    ['an address in angle brackets', 'Docs <http://example.test/docs> here', 'http://example.test/docs'],
    ['an address with a double quote', 'see https://example.test/"onmouseover="alert(1)', 'https://example.test/"onmouseover="alert(1)'],
  ])('links %s to itself, opening outside', (_name, text, href) => {
    expect(links(plainTextToHtml(text))).toEqual([{ href, text: href, attributes: ['href', 'rel', 'target'] }])
    expect(plainTextToHtml(text)).toContain('target="_blank" rel="noopener noreferrer"')
  })

  it('links mail addresses to a new message, and an address inside a web link only once', () => {
    expect(links(plainTextToHtml('Write to jane.doe+news@mail.example.org, or http://x.test/u?to=bob@y.test'))).toEqual([
      { href: 'mailto:jane.doe+news@mail.example.org', text: 'jane.doe+news@mail.example.org', attributes: ['href'] },
      { href: 'http://x.test/u?to=bob@y.test', text: 'http://x.test/u?to=bob@y.test', attributes: ['href', 'rel', 'target'] },
    ])
  })

  it.each([['javascript:alert(1)'], ['data:text/html,<script>alert(1)</script>'], ['user@localhost'], ['ftp://files.example.test/']])(
    'leaves %s as text',
    (text) => {
      expect(links(plainTextToHtml(text))).toEqual([])
    },
  )
})
