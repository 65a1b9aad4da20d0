// Contacts as the server keeps them: messages of a contacts mailbox whose body
// is an XML card, a vCard (a person) or a vCardGroup (a group). A test gives
// a contact as a message with `vcard` (the card's XML text); the listing fields
// come from the card as the server derives them: Subject = the display name,
// E-To = the first address ("GROUP" for a group), X-Telnum = the first number,
// Organization = the organisation.
import { parseXml } from './xml.mjs'

const named = (element, name) => element.children.filter((child) => child.name.toUpperCase() === name)
const first = (element, name) => named(element, name)[0]
const valueOf = (element) => (element ? element.text.trim() || first(element, 'VALUE')?.text.trim() || '' : '')

/** The parsed card, or an error text saying why it is not one. */
export function readCard(xml) {
  let card
  try {
    card = typeof xml === 'string' ? parseXml(xml) : xml
  } catch (error) {
    return { error: `Invalid card: ${error.message}` }
  }
  if (card.name !== 'vCard' && card.name !== 'vCardGroup') return { error: `Invalid card: ${card.name} is no vCard` }
  return { card }
}

/** The message fields a card gives its listing. */
export function cardFields(card) {
  const fullName = valueOf(first(card, 'FN'))
  if (card.name === 'vCardGroup') return { subject: fullName, to: ['GROUP'], telnum: '', organization: '' }
  const email = first(card, 'EMAIL')
  const tel = first(card, 'TEL')
  return {
    subject: fullName,
    to: email ? [valueOf(first(email, 'VALUE')) || valueOf(first(email, 'USERID'))] : [],
    telnum: tel ? valueOf(first(tel, 'VALUE')) || valueOf(first(tel, 'NUMBER')) : '',
    organization: valueOf(first(first(card, 'ORG') ?? { children: [], text: '' }, 'ORGNAME')),
  }
}
