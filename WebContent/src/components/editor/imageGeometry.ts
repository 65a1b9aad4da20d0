// Sizes of images in the editor: resizing by a corner handle and the crop box of
// the image editor. Kept apart from the components so the arithmetic is plain.

export type ResizeCorner = 'nw' | 'ne' | 'sw' | 'se'

export const MIN_RESIZED_WIDTH = 50

/**
 * The size after dragging a corner `dx` pixels to the right: east corners grow
 * with the movement, west corners shrink; the height follows the picture's own
 * proportions (`aspect` = natural width / natural height, 1 when unknown).
 */
export function resizedImageSize(startWidth: number, dx: number, corner: ResizeCorner, aspect: number): { width: number; height: number } {
  const moved = corner === 'ne' || corner === 'se' ? startWidth + dx : startWidth - dx
  const width = Math.round(Math.max(MIN_RESIZED_WIDTH, moved))
  const ratio = Number.isFinite(aspect) && aspect > 0 ? aspect : 1
  return { width, height: Math.round(width / ratio) }
}

export const MAX_EDITED_WIDTH = 600
export const MIN_SIZE_FIELD = 10
export const MIN_CROP_SIZE = 20

/** The size an edited picture starts at: its natural width capped at 600, height by proportion. */
export function cappedSize(naturalWidth: number, naturalHeight: number): { width: number; height: number } {
  const width = Math.min(naturalWidth, MAX_EDITED_WIDTH)
  return { width, height: naturalWidth > 0 ? Math.round((width * naturalHeight) / naturalWidth) : naturalHeight }
}

/** How much the editor's preview shrinks a picture so that it fits 500 × 400. */
export function previewScale(naturalWidth: number, naturalHeight: number): number {
  if (naturalWidth <= 0 || naturalHeight <= 0) return 1
  return Math.min(500 / naturalWidth, 400 / naturalHeight, 1)
}

/** A size field's value: a non-number counts as 0, and nothing goes below 10. */
export function sizeFieldValue(input: unknown): number {
  const value = Number(input)
  return Math.max(MIN_SIZE_FIELD, Number.isFinite(value) ? Math.round(value) : 0)
}

export interface CropBox {
  x: number
  y: number
  width: number
  height: number
}

export type CropHandle = 'move' | 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw'

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high)
}

/**
 * The crop box after moving a handle by (dx, dy) image pixels: the box stays
 * inside the picture and keeps at least 20 pixels in each direction; an edge
 * that is not dragged stays where it was.
 */
export function movedCropBox(start: CropBox, handle: CropHandle, dx: number, dy: number, imageWidth: number, imageHeight: number): CropBox {
  if (handle === 'move') {
    return {
      ...start,
      x: clamp(start.x + dx, 0, imageWidth - start.width),
      y: clamp(start.y + dy, 0, imageHeight - start.height),
    }
  }
  let left = start.x
  let top = start.y
  let right = start.x + start.width
  let bottom = start.y + start.height
  if (handle.includes('w')) left = clamp(left + dx, 0, right - MIN_CROP_SIZE)
  if (handle.includes('e')) right = clamp(right + dx, left + MIN_CROP_SIZE, imageWidth)
  if (handle.includes('n')) top = clamp(top + dy, 0, bottom - MIN_CROP_SIZE)
  if (handle.includes('s')) bottom = clamp(bottom + dy, top + MIN_CROP_SIZE, imageHeight)
  return { x: left, y: top, width: right - left, height: bottom - top }
}
