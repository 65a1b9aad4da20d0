import { describe, expect, it } from 'vitest'
import { noteDateText } from './noteText'

describe('the date of a note in the list', () => {
  const now = new Date(2026, 5, 15, 18, 0)
  it.each([
    [null, ''],
    [new Date(2026, 5, 15, 9, 5), '09:05'],
    [new Date(2026, 1, 3), '3 Feb'],
    [new Date(2024, 1, 3), '3 Feb 2024'],
  ])('%s reads "%s"', (date, text) => {
    expect(noteDateText(date, 'en-GB', now)).toBe(text)
  })
})
