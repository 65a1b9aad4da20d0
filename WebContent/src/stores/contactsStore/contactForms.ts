// The two directions between a stored contact and the editor's form: the list
// entry a written form gives, and the form a stored contact starts an edit from.
import { formatAddress, formDisplayName, type ContactForm, type ContactItem } from '../../services/contacts/contactRecords'

/** The list entry for a written form, over the fields of `base` the form does not carry. */
export function itemFromForm(uid: string, form: ContactForm, base?: ContactItem): ContactItem {
  const addresses = (form.addresses ?? []).map((address) => {
    const postal = {
      type: address.type,
      pobox: address.pobox,
      suite: address.suite,
      street: address.street,
      city: address.city,
      state: address.state,
      postalCode: address.zip,
      country: address.country,
    }
    return { ...postal, formatted: formatAddress(postal) }
  })
  const emails = (form.emails ?? []).map((entry) => entry.value)
  const phones = (form.phones ?? []).map((entry) => entry.value)
  const first = addresses[0]
  return {
    ...base,
    uid,
    name: formDisplayName(form),
    firstName: form.firstName,
    lastName: form.lastName,
    email: emails[0] ?? '',
    emails,
    typedEmails: form.emails,
    phone: phones[0] ?? '',
    phones,
    typedPhones: form.phones,
    organization: form.organization,
    department: form.department,
    title: form.title,
    notes: form.notes,
    birthday: form.birthday,
    website: form.website ?? base?.website,
    addresses,
    address: first,
    addressFormatted: first ? [first.street, first.city, first.state, first.postalCode, first.country].filter(Boolean).join(', ') : undefined,
    vcardUid: form.vcardUid ?? base?.vcardUid,
  }
}

/** The form of the selected contact as it is stored, with its typed e-mails and phones. */
export function baseForm(base: ContactItem): ContactForm {
  return {
    displayName: base.name ?? '',
    firstName: base.firstName,
    lastName: base.lastName,
    emails: base.typedEmails ?? (base.emails ?? (base.email ? [base.email] : [])).map((value) => ({ type: 'work', value })),
    phones: base.typedPhones ?? (base.phones ?? (base.phone ? [base.phone] : [])).map((value) => ({ type: 'work', value })),
    addresses: (base.addresses ?? []).map((address) => ({
      type: address.type || 'work',
      pobox: address.pobox,
      suite: address.suite,
      street: address.street,
      city: address.city,
      state: address.state,
      zip: address.postalCode,
      country: address.country,
    })),
    organization: base.organization,
    department: base.department,
    title: base.title,
    birthday: base.birthday,
    notes: base.notes,
    website: base.website,
  }
}
