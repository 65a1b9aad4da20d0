// The vCard texts that contact writes carry: a new card built from a form, a
// stored card with the edited fields replaced, and a group card. A stored card
// is changed only where the form differs from it, so fields the editor does
// not show (middle name, prefix, typed addresses, websites, keys, anything
// another program wrote) come back exactly as they were.
import { serializeVCardElement } from '../core/engine/contacts'
import type { TARNELElement } from '../core/tarnel'
import { formDisplayName, type ContactForm, type FormAddress, type GroupMember, type TypedValue } from './contactRecords'
import { readAddresses } from './parseContact'
import { childNamed, childrenNamed, childValue, copyTree, isTag, textOf, typeOf } from './vcardElements'

/** The XML text of a vCard or vCardGroup element tree. */
export function serializeVCardToXML(tree: TARNELElement): string {
  return serializeVCardElement(tree)
}

const element = (tag: string, content: TARNELElement[] | string = []): TARNELElement =>
  typeof content === 'string' ? { _tagName: tag, _text: content } : { _tagName: tag, _children: content }

const valueElement = (tag: string, text: string) => element(tag, [element('VALUE', text)])

// A type travels as an element name; anything that is not a plain word could
// break the card's XML, so it becomes the neutral "OTHER".
function typeTag(type: string | undefined, { phone = false } = {}): string {
  const tag = (type || 'work').toUpperCase()
  if (!/^[A-Z][A-Z0-9-]*$/.test(tag)) return 'OTHER'
  return phone && tag === 'CELL' ? 'MOBILE' : tag
}

const emailElement = ({ type, value }: TypedValue) => element('EMAIL', [element(typeTag(type)), element('USERID', value), element('VALUE', value)])

const phoneElement = ({ type, value }: TypedValue) =>
  element('TEL', [element(typeTag(type, { phone: true })), element('NUMBER', value), element('VALUE', value)])

function addressElements(address: FormAddress): TARNELElement[] {
  const adr = element('ADR', [
    element(typeTag(address.type)),
    element('POBOX', address.pobox ?? ''),
    element('EXTADD', address.suite ?? ''),
    element('STREET', address.street ?? ''),
    element('LOCALITY', address.city ?? ''),
    element('REGION', address.state ?? ''),
    element('PCODE', address.zip ?? ''),
    element('CTRY', address.country ?? ''),
  ])
  return address.zip ? [adr, valueElement('LABEL', address.zip)] : [adr]
}

function orgElement(form: ContactForm): TARNELElement[] {
  if (!form.organization && !form.department) return []
  const parts = [element('ORGNAME', form.organization ?? '')]
  if (form.department) parts.push(element('ORGUNIT', form.department))
  return [element('ORG', parts)]
}

const birthdayText = (birthday: string | undefined) => (birthday ?? '').replace(/-/g, '')

/** A fresh vCard UID: milliseconds since 1970, a point and a random number. */
export function newVCardUid(): string {
  return Date.now() + '.' + Math.floor(Math.random() * 1000000)
}

/** The card of a new contact. */
export function buildVCardBody(form: ContactForm): string {
  const displayName = formDisplayName(form)
  const parts: TARNELElement[] = [...(form.emails ?? []).filter((entry) => entry.value).map(emailElement)]
  parts.push(valueElement('FN', displayName))
  const n: TARNELElement[] = []
  if (form.lastName) n.push(element('FAMILY', form.lastName))
  if (form.firstName) n.push(element('GIVEN', form.firstName))
  parts.push(element('N', n))
  parts.push(...(form.phones ?? []).filter((entry) => entry.value).map(phoneElement))
  parts.push(valueElement('UID', form.vcardUid || newVCardUid()))
  parts.push(valueElement('X-FILE-AS', displayName))
  parts.push(...orgElement(form))
  if (form.title) parts.push(valueElement('TITLE', form.title))
  if (form.notes) parts.push(valueElement('NOTE', form.notes))
  if (form.birthday) parts.push(element('BDAY', birthdayText(form.birthday)))
  if (form.website) parts.push(valueElement('URL', form.website))
  for (const address of form.addresses ?? []) parts.push(...addressElements(address))
  return serializeVCardToXML(element('vCard', parts))
}

// ---- replacing the edited fields of a stored card ------------------------------

const normalType = (type: string) => {
  const lower = (type || 'work').toLowerCase()
  return lower === 'cell' ? 'mobile' : lower
}

function sameTyped(form: TypedValue[], stored: TypedValue[]): boolean {
  const key = (entry: TypedValue) => normalType(entry.type) + '\u0000' + entry.value
  return form.length === stored.length && form.every((entry, index) => key(entry) === key(stored[index]!))
}

function storedTyped(vcard: TARNELElement, tag: string, valueChild: string): TypedValue[] {
  return childrenNamed(vcard, tag)
    .map((item) => ({ type: typeOf(item), value: (textOf(item) || childValue(item, valueChild) || childValue(item, 'VALUE')).trim() }))
    .filter((entry) => entry.value)
}

function addressKey(address: FormAddress): string {
  return [normalType(address.type ?? ''), address.pobox, address.suite, address.street, address.city, address.state, address.zip, address.country]
    .map((part) => part ?? '')
    .join('\u0000')
}

function storedAddresses(vcard: TARNELElement): FormAddress[] {
  return readAddresses(vcard).map((address) => ({ ...address, zip: address.postalCode }))
}

class CardEditor {
  constructor(readonly card: TARNELElement) {
    if (!Array.isArray(card._children)) card._children = []
  }

  get items(): TARNELElement[] {
    return this.card._children!
  }

  /** Removes every child with one of the tags; answers where the first one stood. */
  remove(...tags: string[]): number {
    const first = this.items.findIndex((child) => tags.some((tag) => isTag(child, tag)))
    this.card._children = this.items.filter((child) => !tags.some((tag) => isTag(child, tag)))
    return first
  }

  /** Puts new elements where the removed ones stood, else at the end. */
  place(at: number, elements: TARNELElement[]): void {
    if (at < 0) this.items.push(...elements)
    else this.items.splice(at, 0, ...elements)
  }

  replace(tags: string[], elements: TARNELElement[]): void {
    this.place(this.remove(...tags), elements)
  }
}

function patchName(editor: CardEditor, form: ContactForm): void {
  const first = form.firstName ?? ''
  const last = form.lastName ?? ''
  const n = childNamed(editor.card, 'N')
  if (childValue(n, 'GIVEN') === first && childValue(n, 'FAMILY') === last) return
  if (!n) {
    if (first || last) editor.items.push(element('N', [...(last ? [element('FAMILY', last)] : []), ...(first ? [element('GIVEN', first)] : [])]))
    return
  }
  // The other name parts (middle name, prefix, suffix) stay as they are.
  const nameEditor = new CardEditor(n)
  nameEditor.replace(['FAMILY'], last ? [element('FAMILY', last)] : [])
  nameEditor.replace(['GIVEN'], first ? [element('GIVEN', first)] : [])
}

/** The stored card with the form's fields in place of the ones the user changed; everything else kept. */
export function patchRawVCard(raw: TARNELElement, form: ContactForm): TARNELElement {
  const editor = new CardEditor(copyTree(raw))
  const card = editor.card
  const displayName = formDisplayName(form)
  if (displayName !== childValue(card, 'FN')) {
    editor.remove('FN')
    if (displayName) editor.items.unshift(valueElement('FN', displayName))
    editor.replace(['X-FILE-AS'], displayName ? [valueElement('X-FILE-AS', displayName)] : [])
  }
  patchName(editor, form)
  const emails = (form.emails ?? []).filter((entry) => entry.value)
  if (!sameTyped(emails, storedTyped(card, 'EMAIL', 'USERID'))) editor.replace(['EMAIL'], emails.map(emailElement))
  const phones = (form.phones ?? []).filter((entry) => entry.value)
  if (!sameTyped(phones, storedTyped(card, 'TEL', 'NUMBER'))) editor.replace(['TEL'], phones.map(phoneElement))
  const addresses = form.addresses ?? []
  const stored = storedAddresses(card)
  if (addresses.length !== stored.length || addresses.some((address, index) => addressKey(address) !== addressKey(stored[index]!))) {
    editor.remove('LABEL')
    editor.replace(['ADR'], addresses.flatMap(addressElements))
  }
  const org = childNamed(card, 'ORG')
  if ((form.organization ?? '') !== childValue(org, 'ORGNAME') || (form.department ?? '') !== childValue(org, 'ORGUNIT')) {
    editor.replace(['ORG'], orgElement(form))
  }
  for (const [tag, value] of [
    ['TITLE', form.title ?? ''],
    ['NOTE', form.notes ?? ''],
  ] as const) {
    if (value !== childValue(card, tag)) editor.replace([tag], value ? [valueElement(tag, value)] : [])
  }
  if (birthdayText(form.birthday) !== childValue(card, 'BDAY').replace(/-/g, '')) {
    editor.replace(['BDAY'], form.birthday ? [element('BDAY', birthdayText(form.birthday))] : [])
  }
  if (form.website !== undefined) {
    const urls = childrenNamed(card, 'URL')
    if (form.website !== childValue(urls[0], 'VALUE') && form.website !== textOf(urls[0])) {
      // Only the first website is edited; further ones stay.
      const at = urls[0] ? editor.items.indexOf(urls[0]) : -1
      if (at >= 0) editor.items.splice(at, 1)
      if (form.website) editor.place(at, [valueElement('URL', form.website)])
    }
  }
  return card
}

/** The card of a group: its name, UID, members with an address, and notes. */
export function buildGroupBody(group: { displayName: string; members: GroupMember[]; notes?: string; vcardUid: string }): string {
  const parts = [valueElement('FN', group.displayName), valueElement('NAME', group.displayName), valueElement('UID', group.vcardUid)]
  for (const member of group.members) {
    if (!member.email) continue
    const memberElement = element('MEMBER', [element('VALUE', member.email)])
    if (member.name) memberElement.CN = member.name
    parts.push(memberElement)
  }
  if (group.notes) parts.push(valueElement('NOTE', group.notes))
  return serializeVCardToXML(element('vCardGroup', parts))
}
