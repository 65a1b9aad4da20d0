import { describe, expect, it } from 'vitest'
import { useSignedInSimulator } from '../../../testing/signedInSimulator'
import { getPrefs, readPrefs } from '../../core/prefs'
import { DEFAULT_CACHE_SETTINGS, getCacheSettings, loadCacheSettings, saveCacheSettings } from './cacheSettings'
import { until } from '../../../testing/simulator'

const { sim, signIn, requests } = useSignedInSimulator()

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

describe('saving the cache settings', () => {
  const settings = { enabled: true, folders: ['INBOX', 'R&D <2026>'], defaultTimeframe: '1month', includeAttachments: true, maxCacheSize: 800 }

  it('keeps them at once and stores them as well-formed XML that reads back the same', async () => {
    await signIn()
    saveCacheSettings(settings)
    settings.folders.push('changed by the caller afterwards')
    expect(getCacheSettings().folders).toEqual(['INBOX', 'R&D <2026>'])
    await until(() => requests().length === 1)
    expect(requests()[0]).toContain(
      '<CacheSettings>{&quot;enabled&quot;:true,&quot;folders&quot;:[&quot;INBOX&quot;,&quot;R&amp;D &lt;2026&gt;&quot;]',
    )
    settings.folders.pop()
    loadCacheSettings('')
    await readPrefs()
    loadCacheSettings(getPrefs().CacheSettings)
    expect(getCacheSettings()).toEqual(settings)
  })

  it('keeps them for the page when the server refuses to store them, or without a session', async () => {
    expect(() => saveCacheSettings({ ...settings, maxCacheSize: 1 })).not.toThrow()
    expect(getCacheSettings().maxCacheSize).toBe(1)
    await signIn()
    sim.configure({ requestFaults: [{ request: 'prefsStore', errorText: 'Quota exceeded' }] })
    saveCacheSettings(settings)
    await until(() => requests().length === 1)
    expect(getCacheSettings()).toEqual(settings)
    loadCacheSettings('')
  })
})
