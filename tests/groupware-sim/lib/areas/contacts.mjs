// contactFind {mailbox, filter}: the cards of a contacts mailbox whose texts (names,
// addresses, numbers) hold the filter text, ignoring letter case; each answered as
// <vCard UID="n"> with the card's content. The mailbox must exist and be readable.
import { holdsRight, resolveMailbox } from '../mailboxAccess.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

/** Every text of a card: its values and those of its children. */
function cardTexts(card) {
  return [card.text, ...card.children.flatMap(cardTexts)].filter(Boolean)
}

registerRequest('contactFind', ({ state, user }, request) => {
  const path = attr(request, 'mailbox')
  if (!path) throw new SimError('Parameter mailbox is missing', 512)
  const resolved = resolveMailbox(state, user, path)
  if (!resolved) throw new SimError(`Mailbox ${path} does not exist`, 541)
  if (!holdsRight(resolved, user, 'r')) throw new SimError(`No access to mailbox ${path}`, 542)
  const filter = (attr(request, 'filter') ?? '').toLowerCase()
  return [...resolved.mailbox.messages.values()]
    .filter((message) => message.vcard?.name === 'vCard' && cardTexts(message.vcard).some((text) => text.toLowerCase().includes(filter)))
    .map((message) => el('vCard', { UID: message.uid }, message.vcard.children))
})
