import { beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../testing/engine'
import { parseAddresses } from './addresses'

beforeAll(installRealEngine)

describe('parsing an address list', () => {
  it.each([
    [
      'a quoted name with a comma, then a bare address',
      '"Park, Zoe" <zoe@x.test>, bo@x.test',
      [
        { name: 'Park, Zoe', email: 'zoe@x.test' },
        { name: '', email: 'bo@x.test' },
      ],
    ],
    ['a single-quoted name', "'Bo Berg' <bo@x.test>", [{ name: 'Bo Berg', email: 'bo@x.test' }]],
    ['a name with inner quotes keeps them', '"Smith \\"Bob\\"" <b@x.test>', [{ name: 'Smith \\"Bob\\"', email: 'b@x.test' }]],
    [
      'non-ASCII names',
      'Jürgen Groß <jg@x.test>, "Łukasz, Żak" <lz@x.test>, 山田 太郎 <yt@x.test>',
      [
        { name: 'Jürgen Groß', email: 'jg@x.test' },
        { name: 'Łukasz, Żak', email: 'lz@x.test' },
        { name: '山田 太郎', email: 'yt@x.test' },
      ],
    ],
    ['an address in brackets alone', '<solo@x.test>', [{ name: '', email: 'solo@x.test' }]],
    ['pieces without an address are dropped', 'just text, , ok@x.test', [{ name: '', email: 'ok@x.test' }]],
    ['empty text', '', []],
  ])('%s', (_, text, parsed) => {
    expect(parseAddresses(text)).toEqual(parsed)
  })
})
