import { beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../../testing/engine'
import { checkRecipientText } from './recipientText'

beforeAll(installRealEngine)

describe('what a recipient field accepts', () => {
  it.each([
    'anna@example.test',
    'Anna Smith <anna@example.test>',
    '"Park, Zoe" <zoe@example.test>',
    'Jürgen Groß <jg@example.test>',
    'ops@localhost',
  ])('%s', (text) => {
    expect(checkRecipientText(text)).toBeNull()
  })

  it.each([
    ['a line feed', 'anna@example.test\nBcc: all@example.test', { key: 'compose.addressLineBreak' }],
    ['a carriage return in the name', 'Anna\r <anna@example.test>', { key: 'compose.addressLineBreak' }],
    ['a name without address', 'Anna Smith', { key: 'compose.invalidAddress', text: 'Anna Smith' }],
    ['two addresses in one entry', 'a@example.test, b@example.test', { key: 'compose.invalidAddress', text: 'a@example.test, b@example.test' }],
    ['an address with a blank', 'anna @example.test', { key: 'compose.invalidAddress', text: 'anna @example.test' }],
    ['text after the brackets', 'Anna <anna@example.test> x', { key: 'compose.invalidAddress', text: 'Anna <anna@example.test> x' }],
  ])('refuses %s', (_, text, problem) => {
    expect(checkRecipientText(text)).toEqual(problem)
  })
})
