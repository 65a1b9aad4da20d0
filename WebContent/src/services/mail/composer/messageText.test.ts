import { describe, expect, it } from 'vitest'
import { htmlToPlainText, stripControlChars, wrapMessageLines } from './messageText'

describe('the plain-text part of an HTML body', () => {
  it.each([
    ['empty input', '', ''],
    ['line breaks in every spelling', 'a<br>b<BR/>c<br />d', 'a\nb\nc\nd'],
    ['paragraphs end with a blank line', '<p>one</p><p>two</p>', 'one\n\ntwo'],
    ['divs, items and rows end a line', '<div>a</div><div>b</div>', 'a\nb'],
    ['headings end with a blank line', '<h2>Title</h2>text', 'Title\n\ntext'],
    ['a link shows its address', 'see <a href="https://x.example/a?b=1">the page</a>.', 'see the page (https://x.example/a?b=1).'],
    ['a quote is marked', 'x<blockquote>quoted</blockquote>y', 'x\n> quoted\ny'],
    ['list items get bullets', '<ul><li>a</li><li>b</li></ul>', '• a\n• b'],
    ['task marks become brackets', '<span>☑</span> done<br><span>☐</span> open', '[x] done\n[ ] open'],
    ['a rule becomes dashes', 'a<hr>b', 'a\n---\nb'],
    ['other tags go, <link> is no list item', '<link rel="x"><span class="k">word</span>', 'word'],
    [
      'entities are decoded without regard to case',
      'a&NBSP;b &Amp; &lt;c&gt; &quot;d&quot; &#39;e&rsquo; &ldquo;f&rdquo; g&mdash;h&ndash;i',
      'a b & <c> "d" \'e\' "f" g—h–i',
    ],
    ['each entity is decoded once', '&amp;lt;script&amp;gt;', '&lt;script&gt;'],
    ['nested entities keep their inner form', '&amp;amp;amp; &amp;quot;', '&amp;amp; &quot;'],
    ['escaped markup stays text, not a tag', '&lt;b&gt;bold&lt;/b&gt;', '<b>bold</b>'],
    ['three or more line breaks become two', 'a<br><br> <br>\t<br>b', 'a\n\nb'],
    ['runs of blanks and tabs become one blank', 'a  \t  b', 'a b'],
    ['the result is trimmed', '  <p> a </p>  ', 'a'],
  ])('%s', (_, html, text) => {
    expect(htmlToPlainText(html)).toBe(text)
  })
})

describe('control characters in a message text', () => {
  it('are removed, while tab, line feed and carriage return stay', () => {
    expect(stripControlChars('a\u0000b\u0008c\td\ne\rf\u000Bg\u000Ch\u001Fi\u007Fj')).toBe('abc\td\ne\rfghij')
  })
})

describe('long message lines', () => {
  const pieces = (text: string) => text.split('\n').map((line) => line.length)

  it.each([
    ['a line of 900 characters stays', 'x'.repeat(900), [900]],
    ['2000 characters without a cut mark give 901, 901 and 198', 'x'.repeat(2000), [901, 901, 198]],
    ['a ">" at index 700 is the cut', 'x'.repeat(700) + '>' + 'y'.repeat(299), [701, 299]],
    ['a ">" below half the limit is passed over for a blank', 'x'.repeat(100) + '>' + 'y'.repeat(499) + ' ' + 'z'.repeat(399), [601, 399]],
    ['a blank below half the limit is passed over too', 'x'.repeat(100) + ' ' + 'y'.repeat(999), [901, 199]],
    ['short lines and empty lines stay as they are', 'a\n\nb', [1, 0, 1]],
  ])('%s', (_, text, lengths) => {
    expect(pieces(wrapMessageLines(text))).toEqual(lengths)
  })

  it('loses no character', () => {
    const text = ('word '.repeat(300) + '\n').repeat(3)
    expect(wrapMessageLines(text).replace(/\n/g, '')).toBe(text.replace(/\n/g, ''))
  })
})
