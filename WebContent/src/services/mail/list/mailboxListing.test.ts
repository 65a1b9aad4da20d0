// The whole cached list taking the place of its start, which the user may have changed meanwhile.
import { describe, expect, it } from 'vitest'
import { completeShownList } from './mailboxListing'
import type { EmailSummary } from './types'

const entry = (uid: string, read = false) => ({ uid, read }) as unknown as EmailSummary
const uids = (list: readonly EmailSummary[]) => list.map((e) => e.uid)

describe('completing a shown start of the cached list', () => {
  const start = [entry('9'), entry('8')]
  const whole = [entry('9'), entry('8'), entry('7'), entry('6')]

  it.each([
    ['nothing changed', start, ['9', '8', '7', '6']],
    ['a shown message was removed', [start[0]!], ['9', '7', '6']],
    ['a message arrived', [entry('10'), ...start], ['10', '9', '8', '7', '6']],
  ])('%s', (_case, shown, expected) => {
    expect(uids(completeShownList(shown, start, whole))).toEqual(expected)
  })

  it('keeps the shown entries themselves, with the changes made on them', () => {
    const shown = [entry('9', true), entry('8')]
    const list = completeShownList(shown, start, whole)
    expect(list[0]).toBe(shown[0])
    expect(list[0]!.read).toBe(true)
    expect(list[2]).toBe(whole[2])
  })
})
