import { describe, expect, it } from 'vitest'
import { movedCropBox, resizedImageSize, sizeFieldValue, type CropBox } from './imageGeometry'
import { scaledColumnWidths } from './editorCommands'

describe('resizing an image by a corner', () => {
  it.each([
    ['se', 30, 2, { width: 230, height: 115 }],
    ['ne', -30, 2, { width: 170, height: 85 }],
    ['sw', 30, 2, { width: 170, height: 85 }],
    ['nw', -30, 0, { width: 230, height: 230 }],
    ['sw', 500, 2, { width: 50, height: 25 }],
    ['se', -500, 3, { width: 50, height: 17 }],
  ] as const)('%s dragged by %i pixels (aspect %d)', (corner, dx, aspect, size) => {
    expect(resizedImageSize(200, dx, corner, aspect)).toEqual(size)
  })
})

describe('the crop box', () => {
  const whole: CropBox = { x: 0, y: 0, width: 400, height: 300 }
  it.each([
    ['moves inside the picture', whole, 'move', 50, 50, whole],
    ['moves a smaller box up to the edge', { x: 100, y: 100, width: 100, height: 100 }, 'move', 500, -500, { x: 300, y: 0, width: 100, height: 100 }],
    ['shrinks from a corner', whole, 'nw', 100, 50, { x: 100, y: 50, width: 300, height: 250 }],
    ['never gets under 20 pixels', whole, 'se', -1000, -1000, { x: 0, y: 0, width: 20, height: 20 }],
    ['stops a west edge at the east edge less 20', whole, 'w', 1000, 0, { x: 380, y: 0, width: 20, height: 300 }],
    ['grows no further than the picture', { x: 100, y: 100, width: 100, height: 100 }, 'e', 1000, 0, { x: 100, y: 100, width: 300, height: 100 }],
  ] as const)('%s', (_name, start, handle, dx, dy, expected) => {
    expect(movedCropBox(start, handle, dx, dy, 400, 300)).toEqual(expected)
  })
})

describe('size fields and column widths', () => {
  it.each([
    ['250', 250],
    ['abc', 10],
    ['', 10],
    ['3', 10],
    ['12.6', 13],
  ])('a size field reading "%s" gives %i', (input, value) => {
    expect(sizeFieldValue(input)).toBe(value)
  })

  it.each([
    [[100, 300], 200, [50, 150]],
    [[25, 25, 25], 300, [100, 100, 100]],
    [[10, 990], 100, [25, 99]],
  ])('columns %j scaled to %i', (widths, total, expected) => {
    expect(scaledColumnWidths(widths, total)).toEqual(expected)
  })
})
