// Registers both string tables and sets the starting language (not stored).
import { deMessages } from './de'
import { enMessages } from './en'
import { flattenMessages, initialLocale, registerLocale, setLocale } from './index'

export function initI18n(): void {
  registerLocale('en', flattenMessages(enMessages))
  registerLocale('de', flattenMessages(deMessages))
  setLocale(initialLocale())
}
