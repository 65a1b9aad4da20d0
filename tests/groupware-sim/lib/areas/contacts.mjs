// Contacts stored as vCard messages of a contacts mailbox:
//   contactFind {mailbox, filter}   the cards whose name or address holds the filter text
//                                   (ignoring letter case), each as <vCard UID="n">…</vCard>
//   contactAppend {targetMailbox, replacesUID?, checkOld?} + <vCard>…</vCard>
//                                   stores the card; replacesUID removes the card it replaces,
//                                   which must exist when checkOld is "yes"; answers contactAdded UID
// The mailbox must exist and be the user's own or grant the right the request needs.
import { holdsRight, resolveMailbox } from '../mailboxAccess.mjs'
import { addMessage, removeMessage } from '../mailboxes.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el, parseXml, serialize } from '../xml.mjs'

function contactsMailbox(state, user, path, right) {
  if (!path) throw new SimError('Parameter mailbox is missing', 512)
  const resolved = resolveMailbox(state, user, path)
  if (!resolved) throw new SimError(`Mailbox ${path} does not exist`, 541)
  if (!holdsRight(resolved, user, right)) throw new SimError(`No access to mailbox ${path}`, 542)
  return resolved.mailbox
}

/** Every text of a card: its values and those of its children. */
function cardTexts(card) {
  return [card.text, ...card.children.flatMap(cardTexts)].filter(Boolean)
}

const valueOf = (card, name) => card.children.find((child) => child.name === name)?.children.find((child) => child.name === 'VALUE')?.text ?? ''

registerRequest('contactFind', ({ state, user }, request) => {
  const mailbox = contactsMailbox(state, user, attr(request, 'mailbox'), 'r')
  const filter = (attr(request, 'filter') ?? '').toLowerCase()
  const found = []
  for (const message of mailbox.messages.values()) {
    if (!message.vCard) continue
    const card = parseXml(message.vCard)
    if (cardTexts(card).some((text) => text.toLowerCase().includes(filter))) found.push(el('vCard', { UID: message.uid }, card.children))
  }
  return found
})

registerRequest('contactAppend', ({ state, user }, request) => {
  const mailbox = contactsMailbox(state, user, attr(request, 'targetMailbox'), 'i')
  const card = request.children.find((child) => child.name === 'vCard' || child.name === 'vCardGroup')
  if (!card) throw new SimError('Parameter vCard is missing', 512)
  const replaces = attr(request, 'replacesUID')
  if (replaces !== null && !/^\d+$/.test(replaces)) throw new SimError(`Invalid UID ${replaces}`, 512)
  if (replaces !== null && attr(request, 'checkOld') === 'yes' && !mailbox.messages.has(Number(replaces))) {
    throw new SimError(`Message ${replaces} not found`, 543)
  }
  const message = addMessage(mailbox, { subject: valueOf(card, 'FN'), contentType: 'text/vcard', vCard: serialize(card) })
  if (replaces !== null) removeMessage(mailbox, Number(replaces))
  return [el('contactAdded', { UID: message.uid })]
})
