import { describe, expect, it } from 'vitest'
import { formatAttachmentSize, shortenFileName } from './attachmentText'

describe('attachment sizes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [1073741824, '1.00 GB'],
    [1610612736, '1.50 GB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(formatAttachmentSize(bytes)).toBe(text)
  })
})

describe('shortened attachment names', () => {
  it.each([
    ['a name within the limit stays', 'report.pdf', 'report.pdf'],
    ['a long name keeps its extension', 'x'.repeat(35) + '.docx', 'x'.repeat(18) + '…' + '.docx'],
    ['an extension longer than six characters is cut with the rest', 'y'.repeat(20) + '.longext', 'y'.repeat(20) + '.lo…'],
    ['a name without extension is cut at the limit', 'z'.repeat(30), 'z'.repeat(23) + '…'],
  ])('%s', (_, name, shown) => {
    expect(shortenFileName(name)).toBe(shown)
    expect(shortenFileName(name).length).toBeLessThanOrEqual(24)
  })
})
