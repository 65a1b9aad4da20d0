// What a recipient field accepts. A line break in an address would end the header it
// is written into and start another one; a text without an address cannot be sent to.
import { addressPart, parseAddresses } from '../../contacts'

export type RecipientProblem = { key: 'compose.addressLineBreak' } | { key: 'compose.invalidAddress'; text: string }

const PLAUSIBLE_ADDRESS = /^[^\s@<>()",;:\\[\]]+@[^\s@<>()",;:\\[\]]+$/

/** Nothing when the entry can be sent to; else what is wrong with it. */
export function checkRecipientText(text: string): RecipientProblem | null {
  if (/[\r\n]/.test(text)) return { key: 'compose.addressLineBreak' }
  const parsed = parseAddresses(text)
  if (parsed.length !== 1 || !PLAUSIBLE_ADDRESS.test(parsed[0].email) || addressPart(text) !== parsed[0].email) {
    return { key: 'compose.invalidAddress', text }
  }
  return null
}
