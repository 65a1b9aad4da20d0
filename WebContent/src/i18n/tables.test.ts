import { describe, expect, it } from 'vitest'
import { deMessages } from './de'
import { enMessages } from './en'
import { ENGLISH_KEY_COUNT, FIXED_TEXTS, GERMAN_KEY_COUNT, KEY_LISTING, type AreaListing } from './keys.test-data'

type Language = 'en' | 'de'
type NestedTable = Record<string, Record<string, unknown>>

const tables: Record<Language, NestedTable> = { en: enMessages, de: deMessages }

// The keys one language's table must hold for an area, in table order.
function expectedKeys(listing: AreaListing, language: Language): string[] {
  const excluded = language === 'en' ? ' (German only)' : ' (English only)'
  return listing.keys.filter((entry) => !entry.endsWith(excluded)).map((entry) => entry.replace(/ \((English|German) only\)$/, ''))
}

function entries(language: Language): [string, unknown][] {
  return Object.entries(tables[language]).flatMap(([area, rows]) =>
    Object.entries(rows).map(([key, text]): [string, unknown] => [`${area}.${key}`, text]),
  )
}

// Positional ("^0", "{0}") and named ("{from}") placeholders of a text.
function placeholders(text: string): string[] {
  return [...new Set(text.match(/\^\d+|\{\w+\}/g) ?? [])].sort()
}

describe.each<Language>(['en', 'de'])('the %s string table', (language) => {
  const table = tables[language]

  it('holds the listed areas in the listed order', () => {
    expect(Object.keys(table)).toEqual(KEY_LISTING.map((listing) => listing.area))
  })

  it.each(KEY_LISTING.map((listing) => [listing.area, listing] as const))('holds exactly the listed keys of %s, in order', (area, listing) => {
    expect(Object.keys(table[area] ?? {})).toEqual(expectedKeys(listing, language))
  })

  it('holds the expected number of keys', () => {
    const derived = KEY_LISTING.reduce((sum, listing) => sum + expectedKeys(listing, language).length, 0)
    const expected = language === 'en' ? ENGLISH_KEY_COUNT : GERMAN_KEY_COUNT
    expect(derived).toBe(expected)
    expect(entries(language)).toHaveLength(expected)
  })

  it('gives every key a non-empty text', () => {
    const blank = entries(language).filter(([, text]) => typeof text !== 'string' || text.trim() === '')
    expect(blank).toEqual([])
  })
})

describe('English and German rows', () => {
  const german = new Map(entries('de'))

  it('carry the same placeholders for every key both tables hold', () => {
    const differing = entries('en')
      .filter(([key]) => german.has(key))
      .map(([key, text]) => ({ key, en: placeholders(String(text)), de: placeholders(String(german.get(key))) }))
      .filter((row) => row.en.join(' ') !== row.de.join(' '))
    expect(differing).toEqual([])
  })

  it.each(FIXED_TEXTS)('%s keeps its fixed wording', (key, english, germanText) => {
    const [area = '', name = ''] = key.split('.')
    expect(tables.en[area]?.[name]).toBe(english)
    expect(tables.de[area]?.[name]).toBe(germanText ?? undefined)
  })
})
