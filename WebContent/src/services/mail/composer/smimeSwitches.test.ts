// The S/MIME switches as a composer's sender changes.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { AccountConfig } from '../imap/records'
import * as prefs from '../../core/prefs'
import { smimeSwitchesForSender } from './smimeSwitches'

const accounts = [
  { id: 'a1', smime_p12_path: '/keys/a1.p12' },
  { id: 'a2', smime_p12_path: null },
] as AccountConfig[]

beforeEach(() => {
  vi.spyOn(prefs, 'prefText').mockImplementation((name) => (name === 'SendMailSigned' ? 'YES' : ''))
})

describe('smimeSwitchesForSender', () => {
  it.each([
    ['an opening form for the account keeps its switches', null, '', accounts, null],
    ['an opening form for an IMAP account with a certificate signs', null, 'imap:a1', accounts, { signMessage: true, encryptMessage: false }],
    ['an IMAP account without a certificate file does not sign', '', 'imap:a2', accounts, { signMessage: false, encryptMessage: false }],
    [
      'a send-as identity to an IMAP account with a certificate signs',
      'boss@example.test',
      'imap:a1',
      accounts,
      { signMessage: true, encryptMessage: false },
    ],
    ['unreadable IMAP accounts leave both off', '', 'imap:a1', null, { signMessage: false, encryptMessage: false }],
    ['one IMAP account to another changes nothing', 'imap:a1', 'imap:a2', accounts, null],
    ['back to the account takes the preferences again', 'imap:a2', '', accounts, { signMessage: true, encryptMessage: false }],
    ['between the account and an identity nothing changes', '', 'boss@example.test', accounts, null],
  ])('%s', (_, previous, next, list, expected) => {
    expect(smimeSwitchesForSender(previous, next, list)).toEqual(expected)
  })
})
