// Address-book CSV exports through the real engine: names, addresses, phones and birthdays as
// the columns give them, and rows that give no contact skipped and reported, never written blank.
import { beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../testing/engine'
import { csvRowToContact, decodeCsvBytes, previewCsv } from './csvImport'

beforeAll(installRealEngine)

const HEADER =
  'First Name,Middle Name,Last Name,E-mail Address,E-mail 2 Address,Mobile Phone,Business Phone,Home Street,Home City,Home Postal Code,Company,Notes,Birthday'

describe('a CSV export', () => {
  it('reads a file with a byte-order mark, quoted cells with commas and line breaks, and skips what gives no contact', () => {
    const text =
      '\uFEFF' +
      HEADER +
      '\r\n' +
      '🎉 Ann,,"Lee, Jr.",ann@example.test,,0170 123 45 67,,"Main St 1\nBack house",Berlin,10115,"Acme, Inc","Telefon (Mobil): +49 170 1234567\nLikes tea\n\n\n\nHinzugefügt von WhatsApp",7.3.1990\r\n' +
      ',,,only@example.test,,,,,,,,,\r\n' +
      ',,,,,,,,,,,,\r\n' +
      'Telefon,,Zentrale,,,030 1234,,,,,,,\r\n' +
      ',,,,,,,,,,Some Company,,\r\n' +
      'Bob,,,,,,,,,,,,1990-01-02\r\n'
    const preview = previewCsv(text)
    expect(preview.skippedRows).toEqual([5, 6])
    expect(preview.contacts.map(({ row, form }) => [row, form.displayName])).toEqual([
      [2, 'Ann Lee, Jr.'],
      [3, 'only'],
      [7, 'Bob'],
    ])
    expect(preview.contacts[0]!.form).toMatchObject({
      firstName: 'Ann',
      emails: [{ type: 'work', value: 'ann@example.test' }],
      phones: [{ type: 'cell', value: '+491701234567' }],
      addresses: [{ type: 'home', street: 'Main St 1\nBack house', city: 'Berlin', zip: '10115' }],
      organization: 'Acme, Inc',
      notes: 'Likes tea',
      birthday: '1990-03-07',
    })
    expect(preview.contacts[2]!.form.birthday).toBe('')
  })

  it.each([
    ['a display name with more than three commas', { 'First Name': 'a,b,c,d,e' }],
    ['an "Importiert am" line', { 'First Name': 'Importiert am 1.1.2020', 'E-mail Address': 'x@example.test' }],
    ['a phone without any name or address', { 'Mobile Phone': '0170 1' }],
  ])('skips %s', (_, record) => {
    expect(csvRowToContact(record)).toBeNull()
  })

  it('reads bytes that are not UTF-8 as the Windows code page instead of replacement characters', () => {
    const bytes = new Uint8Array([...new TextEncoder().encode('First Name\n'), 0x4a, 0xfc, 0x72, 0x67, 0x65, 0x6e, 0x0a])
    expect(decodeCsvBytes(bytes)).toBe('First Name\nJürgen\n')
    expect(decodeCsvBytes(new Uint8Array([0xef, 0xbb, 0xbf, 0x41]))).toBe('A')
  })
})
