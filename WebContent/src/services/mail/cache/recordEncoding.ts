// The cache user and the encoding of the values kept in the offline cache
// database.
//
// The only mode is "passthrough": a value is kept as Base64 of its JSON text.
// That is an encoding, not a cipher: it keeps the records in one stable text
// form, and the cache's privacy rests on the browser profile and the operating
// system account that hold the database. No key exists, none is built in, and
// the login password handed to initCacheEncryption is never kept. The mode and
// the user are set at login and forgotten at logout, so nothing is encoded or
// decoded for a session that has ended.
import { base64ToBytes, bytesToBase64 } from '../../core/transport/types'

export type RecordEncodingMode = 'passthrough'

const NOT_INITIALIZED = 'Encryption not initialized'

let mode: RecordEncodingMode | null = null
let cacheUser: string | null = null

/** Browser login: the cache belongs to this user from now on. The password is not used. */
export function initCacheEncryption(user: string, _password?: string): void {
  cacheUser = user
  mode = 'passthrough'
}

/** Desktop login and session resume: the cache belongs to this user from now on. */
export function setCacheUsername(user: string): void {
  cacheUser = user
  mode = 'passthrough'
}

/** Logout: later encodings fail until the next login names a user again. */
export function forgetCacheUser(): void {
  cacheUser = null
  mode = null
}

export function isCacheEncryptionReady(): boolean {
  return mode !== null || cacheUser !== null
}

export function getCacheUsername(): string | null {
  return cacheUser
}

/**
 * The value as JSON text without the UI framework's marks, writing every
 * object once: a repeated or cyclic reference is left out after its first
 * occurrence, so reactive view records can be stored as they are.
 */
export function toRecordJson(value: unknown): string {
  const written = new WeakSet<object>()
  return JSON.stringify(value, function (key, member: unknown) {
    if (key.startsWith('__v_') || key === '__ob__') return undefined
    if (member !== null && typeof member === 'object') {
      if (written.has(member)) return undefined
      written.add(member)
    }
    return member
  })
}

function utf8ToBase64(text: string): string {
  return bytesToBase64(new TextEncoder().encode(text))
}

/** One decoder for every record: opening a mailbox decodes thousands. */
const utf8 = new TextDecoder('utf-8', { fatal: true })
const NON_ASCII = /[^\x00-\x7f]/

function base64ToUtf8(encoded: string): string {
  const binary = atob(encoded)
  // Bytes below 0x80 are their own UTF-8 text: most records need no byte array and no decoder.
  if (!NON_ASCII.test(binary)) return binary
  return utf8.decode(base64ToBytes(encoded))
}

export function encryptRecord(value: unknown): string {
  if (mode === null) throw new Error(NOT_INITIALIZED)
  return utf8ToBase64(toRecordJson(value) ?? 'null')
}

export function decryptRecord<T = unknown>(text: string): T {
  if (mode === null) throw new Error(NOT_INITIALIZED)
  return JSON.parse(base64ToUtf8(text)) as T
}

/** The decoded value, or null when the text does not decode. */
export function tryDecryptRecord<T = unknown>(text: string): T | null {
  try {
    return decryptRecord<T>(text)
  } catch {
    return null
  }
}
