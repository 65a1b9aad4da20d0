import { describe, expect, it } from 'vitest'
import type { AccountConfig } from '../mail/imap/client'
import { addRequest, editForm, emptyAccountForm, updateRequest } from './externalAccounts'

const LISTED: AccountConfig = {
  id: 'a1',
  name: 'Work',
  account_type: 'standard',
  email: 'me@example.test',
  imap_host: 'imap.example.test',
  imap_port: null,
  smtp_host: 'smtp.example.test',
  smtp_port: 465,
  username: 'me',
  password: '',
  smime_p12_path: null,
  smime_p12_password: null,
}

describe('the external account forms', () => {
  it('sends the untouched ports as the numbers 993 and 587', () => {
    const request = addRequest({ ...emptyAccountForm(), name: 'New', password: 'typed' })
    expect([request.imap_port, request.smtp_port, request.password]).toEqual([993, 587, 'typed'])
  })

  it('starts an edit with empty passwords and sends none the user did not type, so the stored one stays', () => {
    const form = editForm(LISTED)
    expect([form.password, form.smime_p12_password, form.imap_port, form.smtp_port]).toEqual(['', '', 993, 465])
    const untouched = updateRequest({ ...form, imap_host: 'mail.example.test' })
    expect(untouched).not.toHaveProperty('password')
    expect(untouched).not.toHaveProperty('smime_p12_password')
    expect(untouched.imap_host).toBe('mail.example.test')
    expect(updateRequest({ ...form, password: 'new secret' }).password).toBe('new secret')
  })

  it.each([
    [Number.NaN, 993],
    [0, 993],
    [70000, 993],
    [1143, 1143],
  ])('turns an IMAP port field of %s into %s', (typed, sent) => {
    expect(addRequest({ ...emptyAccountForm(), imap_port: typed }).imap_port).toBe(sent)
  })
})
