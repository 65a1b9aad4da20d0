import { describe, expect, it } from 'vitest'
import { movedIndex, shiftMove, type MoveKey } from './listKeys'

describe('keyboard movement in the message list', () => {
  it.each<[MoveKey, number, number, number | null]>([
    ['ArrowDown', 2, 5, 3],
    ['ArrowUp', 2, 5, 1],
    ['ArrowDown', 4, 5, null],
    ['ArrowUp', 0, 5, null],
    ['ArrowDown', -1, 5, 0],
    ['ArrowUp', -1, 5, 4],
    ['Home', 3, 5, 0],
    ['End', 1, 5, 4],
    ['End', 4, 5, null],
    ['ArrowDown', -1, 0, null],
  ])('%s from %i of %i rows goes to %s', (key, from, count, to) => {
    expect(movedIndex(key, from, count)).toBe(to)
  })

  const uids = ['a', 'b', 'c', 'd', 'e', 'f']
  it.each<[string, number, number, number, string[], { select: string[]; unselect: string[] }]>([
    ['grows down from the anchor', 1, 1, 2, ['b'], { select: ['c'], unselect: [] }],
    ['selects an unselected anchor too', 1, 1, 2, [], { select: ['b', 'c'], unselect: [] }],
    ['shrinks back towards the anchor', 1, 3, 2, ['b', 'c', 'd'], { select: [], unselect: ['d'] }],
    ['turns over the anchor', 2, 3, 0, ['c', 'd'], { select: ['a', 'b'], unselect: ['d'] }],
    ['jumps to the end', 1, 1, 5, ['b'], { select: ['c', 'd', 'e', 'f'], unselect: [] }],
    ['leaves rows outside both ranges alone', 3, 3, 4, ['a', 'd'], { select: ['e'], unselect: [] }],
  ])('Shift %s', (_name, anchor, from, to, selected, expected) => {
    expect(shiftMove(uids, anchor, from, to, new Set(selected))).toEqual(expected)
  })
})
