// Contact cards written through the real engine: a stored card keeps every field an edit did
// not change, exactly as it was; a new card and a group carry what the form gives, escaped.
import { beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../testing/engine'
import { elementToObject, parseXmlDocument } from '../core/tarnel/xml'
import type { ContactItem } from './contactRecords'
import { parseVCard } from './parseContact'
import { buildGroupBody, buildVCardBody, patchRawVCard, serializeVCardToXML } from './vcardXml'

beforeAll(installRealEngine)

const FULL_CARD =
  '<vCard><FN><VALUE>Carla Maria Diaz</VALUE></FN><N><FAMILY>Diaz</FAMILY><GIVEN>Carla</GIVEN><MIDDLE>Maria</MIDDLE><PREFIX>Dr.</PREFIX><SUFFIX>PhD</SUFFIX></N>' +
  '<EMAIL><HOME/><USERID>carla@home.example</USERID><VALUE>carla@home.example</VALUE></EMAIL>' +
  '<EMAIL><WORK/><USERID>carla@work.example</USERID><VALUE>carla@work.example</VALUE></EMAIL>' +
  '<TEL><CELL/><NUMBER>+49 170 1234567</NUMBER><VALUE>+49 170 1234567</VALUE></TEL>' +
  '<TEL><HOME/><NUMBER>+49 30 765432</NUMBER><VALUE>+49 30 765432</VALUE></TEL>' +
  '<ADR><HOME/><POBOX/><EXTADD>Apt 3</EXTADD><STREET>Main St 1</STREET><LOCALITY>Berlin</LOCALITY><REGION/><PCODE>10115</PCODE><CTRY>Germany</CTRY></ADR>' +
  '<LABEL><VALUE>10115</VALUE></LABEL>' +
  '<ORG><ORGNAME>Acme &amp; Co</ORGNAME><ORGUNIT>Research</ORGUNIT></ORG><TITLE><VALUE>Engineer</VALUE></TITLE>' +
  '<URL><VALUE>https://carla.example</VALUE></URL><URL><VALUE>https://blog.carla.example</VALUE></URL>' +
  '<BDAY>19850412</BDAY><NOTE><VALUE>Met at the fair</VALUE></NOTE><UID><VALUE>card-uid-1</VALUE></UID>' +
  '<KEY><VALUE>MIIBase64Key</VALUE></KEY><X-FILE-AS><VALUE>Carla Maria Diaz</VALUE></X-FILE-AS><X-CUSTOM kind="a">kept</X-CUSTOM></vCard>'

function readCard(xml: string): ContactItem {
  const contact: ContactItem = { uid: '1', name: '' }
  parseVCard(elementToObject(parseXmlDocument(xml)!.documentElement), contact)
  return contact
}

/** The form the editor hands over for a contact it opened, with `changes` typed in. */
function editorForm(contact: ContactItem, changes: Record<string, unknown>) {
  return {
    displayName: contact.name,
    firstName: contact.firstName,
    lastName: contact.lastName,
    emails: contact.typedEmails,
    phones: contact.typedPhones,
    addresses: contact.addresses!.map((address) => ({ ...address, zip: address.postalCode })),
    organization: contact.organization,
    department: contact.department,
    title: contact.title,
    birthday: contact.birthday,
    website: contact.website,
    notes: contact.notes,
    rawVCard: contact.rawVCard,
    ...changes,
  }
}

describe('a stored card after an edit', () => {
  it('is the same text but for the changed title', () => {
    const contact = readCard(FULL_CARD)
    expect(contact).toMatchObject({
      middleName: 'Maria',
      namePrefix: 'Dr.',
      birthday: '1985-04-12',
      websites: ['https://carla.example', 'https://blog.carla.example'],
    })
    const written = serializeVCardToXML(patchRawVCard(contact.rawVCard!, editorForm(contact, { title: 'Lead Engineer' })))
    expect(written).toBe(FULL_CARD.replace('<TITLE><VALUE>Engineer</VALUE></TITLE>', '<TITLE><VALUE>Lead Engineer</VALUE></TITLE>'))
  })

  it.each([
    [
      'a new last name keeps the middle name, prefix and suffix',
      { lastName: 'Diaz-Ruiz' },
      '<FAMILY>Diaz-Ruiz</FAMILY><GIVEN>Carla</GIVEN><MIDDLE>Maria</MIDDLE><PREFIX>Dr.</PREFIX>',
    ],
    [
      'a changed phone list rewrites the phones with their types, a cell phone as MOBILE',
      {
        phones: [
          { type: 'cell', value: '+49 170 1234567' },
          { type: 'work', value: '+49 30 1' },
        ],
      },
      '<TEL><MOBILE/><NUMBER>+49 170 1234567</NUMBER><VALUE>+49 170 1234567</VALUE></TEL><TEL><WORK/><NUMBER>+49 30 1</NUMBER><VALUE>+49 30 1</VALUE></TEL><ADR>',
    ],
    ['a birthday typed as a date is written without hyphens', { birthday: '1986-01-02' }, '<BDAY>19860102</BDAY>'],
    ['markup in a note is written as text', { notes: 'a <b> & "c"' }, '<NOTE><VALUE>a &lt;b&gt; &amp; &quot;c&quot;</VALUE></NOTE>'],
  ])('%s', (_, changes, expected) => {
    const contact = readCard(FULL_CARD)
    const written = serializeVCardToXML(patchRawVCard(contact.rawVCard!, editorForm(contact, changes)))
    expect(written).toContain(expected)
    expect(written).toContain('<KEY><VALUE>MIIBase64Key</VALUE></KEY>')
    expect(written).toContain('<URL><VALUE>https://blog.carla.example</VALUE></URL>')
    expect(written).toContain('<EMAIL><HOME/><USERID>carla@home.example</USERID>')
  })
})

describe('new cards', () => {
  it('writes a contact with a fresh UID and every field escaped', () => {
    const xml = buildVCardBody({
      firstName: 'Dan',
      lastName: "O'Neil & Sons",
      emails: [{ type: 'home', value: 'dan@example.test' }],
      phones: [{ type: 'cell', value: '+1 555' }],
      addresses: [{ type: 'work', street: 'Road 2', zip: '12345' }],
      birthday: '1990-03-07',
    })
    expect(xml).toMatch(/^<vCard><EMAIL><HOME\/><USERID>dan@example.test<\/USERID>/)
    expect(xml).toContain("<FN><VALUE>Dan O'Neil &amp; Sons</VALUE></FN><N><FAMILY>O'Neil &amp; Sons</FAMILY><GIVEN>Dan</GIVEN></N>")
    expect(xml).toContain('<TEL><MOBILE/>')
    expect(xml).toMatch(/<UID><VALUE>\d+\.\d+<\/VALUE><\/UID>/)
    expect(xml).toContain('<BDAY>19900307</BDAY>')
    expect(xml).toContain('<PCODE>12345</PCODE><CTRY/></ADR><LABEL><VALUE>12345</VALUE></LABEL>')
  })

  it('writes a group with its members, a name only where given, and a type that is no element name as OTHER', () => {
    const xml = buildGroupBody({
      displayName: 'Team <A>',
      members: [
        { name: 'Alma', email: 'alma@example.test' },
        { name: '', email: 'bo@example.test' },
        { name: 'Nobody', email: '' },
      ],
      vcardUid: '1.2',
    })
    expect(xml).toBe(
      '<vCardGroup><FN><VALUE>Team &lt;A&gt;</VALUE></FN><NAME><VALUE>Team &lt;A&gt;</VALUE></NAME><UID><VALUE>1.2</VALUE></UID>' +
        '<MEMBER CN="Alma"><VALUE>alma@example.test</VALUE></MEMBER><MEMBER><VALUE>bo@example.test</VALUE></MEMBER></vCardGroup>',
    )
    expect(buildVCardBody({ displayName: 'X', emails: [{ type: 'a b"', value: 'x@example.test' }] })).toContain('<EMAIL><OTHER/>')
  })
})
