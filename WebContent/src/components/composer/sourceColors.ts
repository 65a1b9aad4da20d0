// The colours of an address by where it comes from, shared by the recipient
// fields and the address chips: background, border, text.
import type { AddressSource } from '../../services/contacts'

export interface SourceColors {
  background: string
  border: string
  text: string
}

export const SOURCE_COLORS: Readonly<Record<AddressSource, SourceColors>> = {
  contact: { background: '#dbeafe', border: '#93c5fd', text: '#1d4ed8' },
  group: { background: '#ccfbf1', border: '#5eead4', text: '#0f766e' },
  recent: { background: '#fef3c7', border: '#fcd34d', text: '#b45309' },
  domain: { background: '#ede9fe', border: '#c4b5fd', text: '#6d28d9' },
  manual: { background: '#f3f4f6', border: '#d1d5db', text: '#374151' },
}

export function sourceStyle(source: AddressSource): Record<string, string> {
  const colors = SOURCE_COLORS[source]
  return { backgroundColor: colors.background, borderColor: colors.border, color: colors.text }
}
