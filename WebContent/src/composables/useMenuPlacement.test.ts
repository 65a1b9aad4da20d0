import { describe, expect, it } from 'vitest'
import { placeInWindow } from './useMenuPlacement'

describe('a context menu near the window edges', () => {
  it.each([
    [
      [100, 100],
      [100, 100],
    ],
    [
      [950, 100],
      [796, 100],
    ],
    [
      [100, 700],
      [100, 496],
    ],
    [
      [950, 700],
      [796, 496],
    ],
  ])('drawn at %j stands at %j', ([x, y], expected) => {
    const placed = placeInWindow(x!, y!, 200, 300, 1000, 800)
    expect([placed.x, placed.y]).toEqual(expected)
  })

  it('never leaves the window on the left or top', () => {
    expect(placeInWindow(50, 50, 400, 400, 300, 300)).toEqual({ x: 0, y: 0 })
  })
})
