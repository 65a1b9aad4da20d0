// The address books: storing a contact's card in a contacts mailbox
// (contactAppend), the server's dataset of recently used addresses
// (datasetList) and the domain directory (listDirectory, searched with an LDAP
// filter).
//
// contactAppend stores the card its content holds (a vCard or vCardGroup) in
// `targetMailbox`, a contacts mailbox, through an open folder; `replacesUID`
// names the message it replaces, which must exist when `checkOld` is "yes";
// `report` "uid" answers the new UID.
//
// The directory holds every account of the server (cn and displayName = its real
// name, mail = its name when that is an address) and the entries a test adds with
// `configure({directory: [{dn, cn, mail, displayName, ...}]})`.
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'
import { matchesFilter, parseFilter } from '../ldapFilter.mjs'
import { addMessage, removeMessage } from '../mailboxes.mjs'
import { readCard } from '../contactCards.mjs'
import { openFolderOf, reachableMailbox } from './folders.mjs'

registerRequest('contactAppend', (ctx, request) => {
  const { handle } = openFolderOf(ctx, request)
  const path = attr(request, 'targetMailbox')
  if (!path) throw new SimError('Parameter targetMailbox is missing', 512)
  // Another account's book takes a card only with the insert right.
  const target = reachableMailbox(ctx, path, 'i')
  if (target.mailboxClass !== 'IPF.Contact') throw new SimError(`Mailbox ${path} is no contacts mailbox`, 512)
  const cards = request.children.filter((child) => child.name === 'vCard' || child.name === 'vCardGroup')
  if (cards.length !== 1 || request.children.length !== 1) throw new SimError('Parameter vCard is missing', 512)
  const replaces = attr(request, 'replacesUID')
  if (replaces !== null && !/^\d+$/.test(replaces)) throw new SimError(`Invalid UID ${replaces}`, 512)
  if (replaces !== null && attr(request, 'checkOld') === 'yes' && !target.messages.has(Number(replaces))) {
    throw new SimError(`Message ${replaces} not found`, 543)
  }
  const { card, error } = readCard(cards[0])
  if (error) throw new SimError(error, 512)
  const old = replaces === null ? null : target.messages.get(Number(replaces))
  const message = addMessage(target, { vcard: card, flags: old ? [...old.flags] : [], contentType: 'text/xml' })
  if (old) removeMessage(target, old.uid)
  if (attr(request, 'report') === 'uid') return [el('messageAdded', { folder: handle, UID: message.uid })]
})

registerRequest('datasetList', ({ user }, request) => {
  const dataset = attr(request, 'dataset')
  if (!dataset) throw new SimError('Parameter dataset is missing', 512)
  if (dataset !== 'RecentAddresses') throw new SimError(`Dataset ${dataset} does not exist`, 541)
  return user.recentAddresses.map((address, index) =>
    el('datasetData', { index: String(index) }, [el('subKey', { key: 'addressbook.Email' }, address)]),
  )
})

function directoryEntries(state) {
  const accounts = [...state.users.values()]
    .filter((account) => account.userName.includes('@'))
    .map((account) => ({
      dn: `uid=${account.userName},$domain$`,
      cn: account.realName || account.userName,
      displayName: account.realName,
      mail: account.userName,
    }))
  return [...accounts, ...(state.config.directory ?? [])]
}

const SCOPES = new Set(['base', 'one', 'sub'])

registerRequest('listDirectory', ({ state }, request) => {
  const baseDN = attr(request, 'baseDN')
  if (!baseDN) throw new SimError('Parameter baseDN is missing', 512)
  if (baseDN !== '$domain$') throw new SimError(`Directory ${baseDN} does not exist`, 541)
  const scope = attr(request, 'scope') ?? 'sub'
  if (!SCOPES.has(scope)) throw new SimError(`Invalid scope ${scope}`, 512)
  const limit = Number(attr(request, 'limit') ?? '50')
  if (!Number.isInteger(limit) || limit < 1) throw new SimError('Invalid limit', 512)
  const filterText = attr(request, 'filter')
  let filter = null
  if (filterText) {
    try {
      filter = parseFilter(filterText)
    } catch (error) {
      throw new SimError(`Invalid filter: ${error.message}`, 512)
    }
  }
  const fields = request.children.filter((child) => child.name === 'field').map((child) => child.text.trim())
  return directoryEntries(state)
    .filter((entry) => !filter || matchesFilter(filter, entry))
    .slice(0, limit)
    .map((entry) =>
      el(
        'directoryData',
        { name: entry.dn },
        (fields.length ? fields : Object.keys(entry).filter((key) => key !== 'dn'))
          .filter((field) => entry[field])
          .map((field) => el('field', { name: field }, String(entry[field]))),
      ),
    )
})
