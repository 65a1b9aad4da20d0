// The shown list after a sync exchange's changes must be what changing it one
// change at a time (replace in place, new ones first, removals spliced out) made.
import { describe, expect, it } from 'vitest'
import type { EmailSummary } from '../list'
import { ShownListEdit } from './shownListEdit'

type Change = ['put', string, string] | ['drop', string] | ['flag', string]

const summary = (uid: string, subject = `Message ${uid}`) => ({ uid, subject, flags: [] as string[] }) as unknown as EmailSummary

/** The list changed one change at a time, searching the whole list for each. */
function oneByOne(list: EmailSummary[], changes: Change[]): void {
  for (const change of changes) {
    const at = list.findIndex((entry) => entry.uid === change[1])
    if (change[0] === 'put') {
      if (at >= 0) list[at] = summary(change[1], change[2])
      else list.unshift(summary(change[1], change[2]))
    } else if (change[0] === 'drop') {
      if (at >= 0) list.splice(at, 1)
    } else if (at >= 0) {
      list[at].flags = ['Seen']
    }
  }
}

function edited(list: EmailSummary[], changes: Change[]): void {
  const edit = new ShownListEdit(list)
  for (const change of changes) {
    if (change[0] === 'put') edit.put(summary(change[1], change[2]))
    else if (change[0] === 'drop') edit.drop(change[1])
    else {
      const entry = edit.find(change[1])
      if (entry) entry.flags = ['Seen']
    }
  }
  edit.finish()
}

const shown = (...uids: string[]) => uids.map((uid) => summary(uid))
const view = (list: EmailSummary[]) => list.map((entry) => `${entry.uid}:${entry.subject}:${entry.flags.join()}`)

describe('the shown list edited by one exchange', () => {
  it.each<[string, string[], Change[]]>([
    [
      'new messages go first, the newest on top',
      ['3', '2', '1'],
      [
        ['put', '4', 'a'],
        ['put', '5', 'b'],
      ],
    ],
    ['an update keeps its place', ['3', '2', '1'], [['put', '2', 'changed']]],
    [
      'a removal leaves the others in order',
      ['3', '2', '1'],
      [
        ['drop', '2'],
        ['drop', '9'],
      ],
    ],
    [
      'added, then updated in the same exchange',
      ['1'],
      [
        ['put', '2', 'a'],
        ['put', '3', 'b'],
        ['put', '2', 'again'],
      ],
    ],
    [
      'added, removed and added again comes first',
      ['1'],
      [
        ['put', '2', 'a'],
        ['put', '3', 'b'],
        ['drop', '2'],
        ['put', '2', 'back'],
      ],
    ],
    [
      'a shown message removed and listed again moves to the top',
      ['3', '2', '1'],
      [
        ['drop', '1'],
        ['put', '1', 'back'],
      ],
    ],
    [
      'flags of shown and new entries, none for unknown',
      ['2', '1'],
      [
        ['put', '3', 'a'],
        ['flag', '3'],
        ['flag', '1'],
        ['flag', '7'],
      ],
    ],
    [
      'flags of an entry replaced earlier in the exchange',
      ['2', '1'],
      [
        ['put', '1', 'new'],
        ['flag', '1'],
      ],
    ],
    [
      'an empty list',
      [],
      [
        ['put', '1', 'a'],
        ['drop', '1'],
        ['put', '2', 'b'],
      ],
    ],
  ])('%s', (_name, uids, changes) => {
    const expected = shown(...uids)
    oneByOne(expected, changes)
    const actual = shown(...uids)
    edited(actual, changes)
    expect(view(actual)).toEqual(view(expected))
  })

  it('matches the change-by-change result over long mixed exchanges', () => {
    let seed = 7
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648
      return seed % n
    }
    for (let round = 0; round < 50; round++) {
      const uids = Array.from({ length: random(30) }, (_, i) => String(i + 1))
      const changes: Change[] = Array.from({ length: random(60) }, (_, i) => {
        const uid = String(random(45) + 1)
        const kind = random(3)
        return kind === 0 ? ['put', uid, `s${i}`] : kind === 1 ? ['drop', uid] : ['flag', uid]
      })
      const expected = shown(...uids)
      oneByOne(expected, changes)
      const actual = shown(...uids)
      edited(actual, changes)
      expect(view(actual)).toEqual(view(expected))
    }
  })
})
