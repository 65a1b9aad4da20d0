// Translation: the registered string tables, the current language and `$t`.
import { computed, reactive, ref, type WritableComputedRef } from 'vue'
import { storageGet, storageSet } from '../services/core/browserStorage'

export type FlatMessages = Record<string, string>
export interface NestedMessages {
  [key: string]: string | NestedMessages
}

export interface SupportedLocale {
  code: string
  name: string
  nativeName: string
}

export const SUPPORTED_LOCALES: readonly SupportedLocale[] = [
  { code: 'en', name: 'English', nativeName: 'English' },
  { code: 'de', name: 'German', nativeName: 'Deutsch' },
]

export const LOCALE_STORAGE_KEY = 'tervalo-locale'

const registry = reactive<Record<string, FlatMessages>>({})
const locale = ref('en')

export function flattenMessages(nested: NestedMessages, prefix = ''): FlatMessages {
  const flat: FlatMessages = {}
  for (const [key, value] of Object.entries(nested)) {
    const fullKey = prefix ? prefix + '.' + key : key
    if (typeof value === 'string') flat[fullKey] = value
    else if (value !== null && typeof value === 'object' && !Array.isArray(value)) {
      Object.assign(flat, flattenMessages(value, fullKey))
    }
  }
  return flat
}

export function registerLocale(code: string, messages: FlatMessages): void {
  registry[code] = messages
}

export function setLocale(code: string): void {
  if (registry[code]) locale.value = code
}

export const currentLocale: WritableComputedRef<string> = computed({
  get: () => locale.value,
  set: (code: string) => setLocale(code),
})

export function saveLocale(code: string): void {
  storageSet(LOCALE_STORAGE_KEY, code)
}

export function isSupportedLocale(code: string): boolean {
  return SUPPORTED_LOCALES.some((entry) => entry.code === code)
}

export function applyLanguage(code: string): void {
  if (!code || !isSupportedLocale(code)) return
  setLocale(code)
  saveLocale(code)
}

function lookup(code: string, key: string): string | undefined {
  const value = registry[code]?.[key]
  return typeof value === 'string' ? value : undefined
}

function fill(text: string, pattern: RegExp, args: unknown[]): string {
  return text.replace(pattern, (whole, digits: string) => {
    const index = Number(digits)
    return index < args.length ? String(args[index]) : whole
  })
}

/** The text of a key in the current language, English as fallback, with placeholders filled. */
export function $t(key: string, ...args: unknown[]): string {
  let text = lookup(locale.value, key)
  if (text === undefined && locale.value !== 'en') text = lookup('en', key)
  if (text === undefined) return key
  if (args.length === 0) return text
  text = fill(text, /\^(\d+)/g, args)
  text = fill(text, /\{(\d+)\}/g, args)
  const only = args[0]
  if (args.length === 1 && only !== null && typeof only === 'object' && !Array.isArray(only)) {
    const record = only as Record<string, unknown>
    text = text.replace(/\{(\w+)\}/g, (whole, name: string) => (Object.prototype.hasOwnProperty.call(record, name) ? String(record[name]) : whole))
  }
  return text
}

/** The language to start with: the stored choice, else the web view's, else English. */
export function initialLocale(): string {
  const stored = storageGet(LOCALE_STORAGE_KEY)
  if (stored && isSupportedLocale(stored)) return stored
  const language = (navigator.language || '').split('-')[0] ?? ''
  return isSupportedLocale(language) ? language : 'en'
}
