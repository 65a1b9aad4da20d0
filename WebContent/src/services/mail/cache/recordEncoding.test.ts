import { afterEach, describe, expect, it } from 'vitest'
import {
  decryptRecord,
  encryptRecord,
  forgetCacheUser,
  getCacheUsername,
  initCacheEncryption,
  isCacheEncryptionReady,
  setCacheUsername,
  tryDecryptRecord,
} from './recordEncoding'

afterEach(() => forgetCacheUser())

describe('record encoding', () => {
  it('fails before a login names the cache user, and again after logout', () => {
    expect(isCacheEncryptionReady()).toBe(false)
    expect(() => encryptRecord({ a: 1 })).toThrow('Encryption not initialized')
    expect(() => decryptRecord('e30=')).toThrow('Encryption not initialized')
    expect(tryDecryptRecord('e30=')).toBeNull()
    setCacheUsername('anna@example.test')
    expect(decryptRecord('e30=')).toEqual({})
    forgetCacheUser()
    expect(getCacheUsername()).toBeNull()
    expect(() => encryptRecord({ a: 1 })).toThrow('Encryption not initialized')
  })

  it('writes Base64 of the UTF-8 JSON text and reads it back', () => {
    initCacheEncryption('anna', 'secret-password')
    const value = { subject: 'Grüße 🌍', date: new Date(Date.UTC(2026, 0, 18, 20, 15, 47)), flags: ['Seen'] }
    const encoded = encryptRecord(value)
    expect(encoded).toBe(Buffer.from(JSON.stringify(value), 'utf8').toString('base64'))
    expect(decryptRecord(encoded)).toEqual({ subject: 'Grüße 🌍', date: '2026-01-18T20:15:47.000Z', flags: ['Seen'] })
  })

  it('leaves out the UI framework marks, repeated sub-objects and cycles', () => {
    setCacheUsername('anna')
    const shared = { name: 'x' }
    const value: Record<string, unknown> = { __v_skip: true, __ob__: {}, first: shared, second: shared, list: [shared, 2] }
    value.self = value
    expect(decryptRecord(encryptRecord(value))).toEqual({ first: { name: 'x' }, list: [null, 2] })
  })

  it.each([
    ['not Base64', '***'],
    ['not JSON', btoa('{')],
    ['not UTF-8', btoa('\xff\xfe')],
  ])('answers null for text that is %s', (_, text) => {
    setCacheUsername('anna')
    expect(tryDecryptRecord(text)).toBeNull()
  })
})
