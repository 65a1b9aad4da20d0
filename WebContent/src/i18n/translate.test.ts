import { beforeEach, describe, expect, it, vi } from 'vitest'
import { $t, applyLanguage, currentLocale, flattenMessages, initialLocale, registerLocale, setLocale } from '.'

beforeEach(() => {
  registerLocale(
    'en',
    flattenMessages({
      a: {
        only: 'English only',
        both: 'Both EN',
        positional: 'From ^0 to ^1, again ^0',
        braces: 'Item {0} of {1}',
        named: 'On {date}, {from} wrote:',
      },
    }),
  )
  registerLocale('de', flattenMessages({ a: { both: 'Beide DE', germanOnly: 'Nur Deutsch' } }))
  setLocale('en')
  localStorage.clear()
})

describe('translating', () => {
  it('falls back to English, then to the key itself', () => {
    setLocale('de')
    expect($t('a.both')).toBe('Beide DE')
    expect($t('a.only')).toBe('English only')
    expect($t('a.missing')).toBe('a.missing')
    setLocale('en')
    expect($t('a.germanOnly')).toBe('a.germanOnly')
  })

  it.each([
    ['both positions', 'a.positional', ['Bonn', 'Köln'], 'From Bonn to Köln, again Bonn'],
    ['a missing argument left as written', 'a.positional', ['Bonn'], 'From Bonn to ^1, again Bonn'],
    ['braced positions', 'a.braces', [3, 7], 'Item 3 of 7'],
    ['named fields of one record', 'a.named', [{ date: 'Monday', from: 'Anna' }], 'On Monday, Anna wrote:'],
    ['a missing field left as written', 'a.named', [{ date: 'Monday' }], 'On Monday, {from} wrote:'],
    ['no arguments: the text unchanged', 'a.named', [], 'On {date}, {from} wrote:'],
  ])('fills %s', (_, key, args, expected) => {
    expect($t(key, ...args)).toBe(expected)
  })

  it('flattens two levels and skips what is neither text nor record', () => {
    expect(flattenMessages({ a: { b: 'x', c: ['no'] as unknown as string, d: { e: 'y' } }, f: 'z' })).toEqual({ 'a.b': 'x', 'a.d.e': 'y', f: 'z' })
  })
})

describe('choosing the language', () => {
  it('switches only to a registered language; the settable view does the same', () => {
    setLocale('fr')
    expect(currentLocale.value).toBe('en')
    currentLocale.value = 'de'
    expect(currentLocale.value).toBe('de')
  })

  it('applies and stores only supported languages', () => {
    applyLanguage('fr')
    applyLanguage('')
    expect(localStorage.getItem('tervalo-locale')).toBeNull()
    applyLanguage('de')
    expect(currentLocale.value).toBe('de')
    expect(localStorage.getItem('tervalo-locale')).toBe('de')
  })

  it.each([
    ['the stored choice over the web view', 'de', 'en-US', 'de'],
    ['the web view language before its first dash', null, 'de-DE', 'de'],
    ['English for an unsupported stored choice and language', 'fr', 'fr-FR', 'en'],
    ['English when the case differs', null, 'DE-de', 'en'],
  ])('starts with %s', (_, stored, language, expected) => {
    if (stored) localStorage.setItem('tervalo-locale', stored)
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(language)
    expect(initialLocale()).toBe(expected)
  })
})
