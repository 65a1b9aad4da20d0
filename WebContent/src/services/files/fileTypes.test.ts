// What a file's name says about it, and the colours of its icon.
import { describe, expect, it } from 'vitest'
import {
  DEFAULT_FILE_COLORS,
  FILE_TYPE_COLORS,
  IMAGE_EXTENSIONS,
  OFFICE_EXTENSIONS,
  PREVIEWABLE_EXTENSIONS,
  getFileExtension,
  getFileTypeColors,
  isImageFile,
  isOfficeFile,
  isPreviewableFile,
} from './fileTypes'

describe('file types', () => {
  it('hold the listed number of extensions in each table', () => {
    expect([OFFICE_EXTENSIONS.size, PREVIEWABLE_EXTENSIONS.size, IMAGE_EXTENSIONS.size, FILE_TYPE_COLORS.size]).toEqual([23, 15, 10, 90])
  })

  it.each([
    ['Report.Final.DOCX', 'docx', true, false, false],
    ['photo.JPG', 'jpg', false, true, true],
    ['scan.tif', 'tif', false, false, true],
    ['notes', '', false, false, false],
    ['archive.', '', false, false, false],
    ['.bashrc', 'bashrc', false, false, false],
  ])('read %j as extension %j (office %s, previewable %s, image %s)', (name, extension, office, previewable, image) => {
    expect(getFileExtension(name)).toBe(extension)
    expect([isOfficeFile(name), isPreviewableFile(name), isImageFile(name)]).toEqual([office, previewable, image])
  })

  it.each([
    ['a.pdf', undefined, ['#FF6B6B', '#E05252', '#CC4444']],
    ['a.ODT', undefined, ['#4A90D9', '#3B7CC0', '#2D68A8']],
    ['a.csv', undefined, ['#4CAF50', '#43A047', '#388E3C']],
    ['a.potm', undefined, ['#FF9800', '#FB8C00', '#F57C00']],
    ['a.unknown', 'application/pdf', DEFAULT_FILE_COLORS],
    ['attachment', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', ['#4CAF50', '#43A047', '#388E3C']],
    ['attachment', 'Application/PDF', ['#FF6B6B', '#E05252', '#CC4444']],
    ['attachment', 'application/x-unknown', DEFAULT_FILE_COLORS],
    ['attachment', undefined, DEFAULT_FILE_COLORS],
  ])('colour %j of type %j', (name, mimeType, colors) => {
    expect(getFileTypeColors(name, mimeType)).toEqual(colors)
  })
})
