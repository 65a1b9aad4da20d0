import { describe, expect, it } from 'vitest'
import { DEFAULT_CACHE_SETTINGS, getCacheSettings, loadCacheSettings } from './cacheSettings'

describe('the cache settings preference', () => {
  it.each([
    ['invalid JSON', '{"enabled":tru'],
    ['JSON that is no object', '[true]'],
    ['JSON null', 'null'],
    ['no preference', undefined],
  ])('gives every default for %s', (_, text) => {
    loadCacheSettings('{"enabled":true,"maxCacheSize":9}')
    loadCacheSettings(text)
    expect(getCacheSettings()).toEqual(DEFAULT_CACHE_SETTINGS)
  })

  it('fills missing keys with their defaults, and hands out copies', () => {
    loadCacheSettings('{"enabled":true,"folders":["INBOX"]}')
    const settings = getCacheSettings()
    expect(settings).toEqual({ ...DEFAULT_CACHE_SETTINGS, enabled: true, folders: ['INBOX'] })
    settings.folders.push('Sent')
    expect(getCacheSettings().folders).toEqual(['INBOX'])
  })
})
