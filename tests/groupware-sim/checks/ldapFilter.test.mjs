import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { matchesFilter, parseFilter } from '../lib/ldapFilter.mjs'

const entry = { cn: 'Dana (Ops) *Lead*', mail: 'dana@example.test' }
const matches = (filter) => matchesFilter(parseFilter(filter), entry)

describe('directory search filters', () => {
  it('match substrings, alternatives and negation without regard to case', () => {
    assert.equal(matches('(|(cn=*zzz*)(mail=*EXAMPLE*))'), true)
    assert.equal(matches('(&(cn=dana*)(!(mail=*other*)))'), true)
    assert.equal(matches('(cn=*)'), true)
    assert.equal(matches('(title=*)'), false)
    assert.equal(matches('(mail=dana)'), false)
  })

  it('take escaped characters literally', () => {
    assert.equal(matches('(cn=*\\(ops\\) \\*lead\\**)'), true)
    assert.equal(matches('(cn=*\\28ops\\29*)'), true)
    assert.equal(matches('(cn=*\\*x*)'), false)
  })

  for (const bad of ['cn=x', '(cn=a(b)', '(|)', '(cn=x', '(cn=x))', '(cn=x\\']) {
    it(`refuse ${bad}`, () => assert.throws(() => parseFilter(bad)))
  }
})
