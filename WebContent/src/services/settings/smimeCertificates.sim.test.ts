// The S/MIME certificate functions against the simulated server, which keeps a real
// certificate and key (made and read with openssl) and refuses what a server refuses.
import { describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { openContactsFolder } from '../contacts/contactAppend'
import {
  exportSMIMECertificate,
  generateSMIMECertificate,
  getSMIMECertificate,
  getSMIMEExportURL,
  importSMIMECertificate,
  lockSMIME,
  modifySMIMEPassword,
  readCertificateStatus,
  takeCertificate,
  unlockSMIME,
} from './smimeCertificates'

const session = useSignedInSimulator()

async function blobBase64(blob: Blob): Promise<string> {
  return Buffer.from(await blob.arrayBuffer()).toString('base64')
}

describe('S/MIME certificate status', () => {
  it('takes subject, issuer and dates from an inner x509 element, UTC when the date ends in Z', () => {
    const status = readCertificateStatus([
      {
        _tagName: 'certificate',
        subject: 'outer@example.test',
        _children: [
          { _tagName: 'subject', _children: [{ _tagName: 'cn', _text: 'Outer' }] },
          {
            _tagName: 'x509',
            subject: 'ann@example.test',
            _children: [
              {
                _tagName: 'subject',
                _children: [
                  { _tagName: 'cn', _text: 'Ann Lee' },
                  { _tagName: 'o', _text: '' },
                  { _tagName: 'email', _text: 'ann@example.test' },
                ],
              },
              { _tagName: 'issuer', _children: [{ _tagName: 'cn', _text: 'Mail CA' }] },
              { _tagName: 'validFrom', _text: '20260102T030405Z' },
              { _tagName: 'validTill', _text: '20270102T030405' },
            ],
          },
        ],
      },
    ])
    expect(status).toEqual({
      exists: true,
      email: 'ann@example.test',
      subject: 'CN=Ann Lee, EMAIL=ann@example.test',
      issuer: 'CN=Mail CA',
      validFrom: new Date(Date.UTC(2026, 0, 2, 3, 4, 5)),
      validTo: new Date(2027, 0, 2, 3, 4, 5),
    })
    expect(readCertificateStatus([{ _tagName: 'other' }])).toEqual({ exists: false })
  })
})

describe('S/MIME certificates on the server', () => {
  it('generates a certificate, unlocks, changes the storage password only while unlocked, and locks', async () => {
    await session.signIn()
    expect(await getSMIMECertificate()).toEqual({ exists: false })
    expect(await unlockSMIME('secret')).toBe(false)

    session.sim.configure({ smimeAuthority: false })
    expect(await generateSMIMECertificate('secret')).toBe(false)
    session.sim.configure({ smimeAuthority: true })
    expect(await generateSMIMECertificate('secret')).toBe(true)

    const status = await getSMIMECertificate()
    expect(status).toMatchObject({ exists: true, email: USER, issuer: 'CN=Simulated Mail CA' })
    expect(status.subject).toContain('EMAILADDRESS=' + USER)
    expect(status.validTo!.getTime()).toBeGreaterThan(status.validFrom!.getTime())

    expect(await modifySMIMEPassword('newer')).toBe(false)
    expect(await unlockSMIME('wrong')).toBe(false)
    expect(await unlockSMIME('secret')).toBe(true)
    expect(await modifySMIMEPassword('newer')).toBe(true)
    expect(session.sim.smimeState(USER)).toMatchObject({ unlocked: true, storagePassword: 'newer' })
    expect(await lockSMIME()).toBe(true)
    expect(session.sim.smimeState(USER).unlocked).toBe(false)
    expect(await modifySMIMEPassword('newest')).toBe(false)
  })

  it('imports a PFX file only with its own password, and exports it with the password in the body alone', async () => {
    await session.signIn()
    const pfx = session.sim.smimePfx('ann@example.test', 'file-pw')
    expect(await importSMIMECertificate(pfx, 'not-it', 'store-pw')).toBe(false)
    expect(await importSMIMECertificate(pfx, 'file-pw', '')).toBe(false)
    expect(await getSMIMECertificate()).toEqual({ exists: false })
    expect(await importSMIMECertificate(pfx, 'file-pw', 'store-pw')).toBe(true)
    expect(await getSMIMECertificate()).toMatchObject({ exists: true, email: 'ann@example.test' })

    // The key must be unlocked for the export.
    await expect(exportSMIMECertificate('export-pw')).rejects.toThrow('Export failed: 403')
    expect(await unlockSMIME('store-pw')).toBe(true)
    const exported = await blobBase64(await exportSMIMECertificate('export & pw'))
    const request = session.sim.log.filter((entry) => entry.path.endsWith('/CertAndKey.pfx')).at(-1)!
    expect(request).toMatchObject({ method: 'POST', query: '', body: 'PFXPassword=export+%26+pw' })
    expect(getSMIMEExportURL()).not.toContain('pw')
    // The exported file opens with the export password.
    expect(await importSMIMECertificate(exported, 'export & pw', 'store-pw')).toBe(true)
  })

  it('puts a certificate into a new contact, or into the existing one without losing its other fields', async () => {
    await session.signIn({
      mailboxes: {
        Contacts: {
          mailboxClass: 'IPF.Contact',
          messages: [
            {
              subject: 'Bo Berg',
              vcard:
                '<vCard><FN><VALUE>Bo Berg</VALUE></FN><EMAIL><VALUE>Bo@Example.test</VALUE></EMAIL><TEL><VALUE>+49 30 1234</VALUE></TEL><KEY><X509/><BINVAL>OLD</BINVAL></KEY></vCard>',
            },
          ],
        },
      },
    })
    expect(await takeCertificate('bo@example.test', 'Robert Berg', 'NEWCERT')).toBe(true)
    expect(await takeCertificate('dana.k-lee@example.test', '', 'DANACERT')).toBe(true)
    expect(await takeCertificate('eve@example.test', 'Eve <& Co>', 'EVECERT')).toBe(true)

    const cards = session.sim.mailbox(USER, 'Contacts')!.messages.map((message) => message.vcard)
    expect(cards).toHaveLength(3)
    const bo = cards.find((card) => card!.includes('Bo@Example.test'))!
    expect(bo).toContain('<TEL><VALUE>+49 30 1234</VALUE></TEL>')
    expect(bo).toContain('<FN><VALUE>Bo Berg</VALUE></FN>')
    expect(bo).toContain('<BINVAL>NEWCERT</BINVAL>')
    expect(bo).not.toContain('OLD')
    const replace = session.requests().find((request) => request.startsWith('<contactAppend') && request.includes('NEWCERT'))!
    expect(replace).toMatch(/replacesUID="1"/)
    expect(replace).toMatch(/checkOld="yes"/)

    expect(cards).toContainEqual(
      '<vCard><FN><VALUE>dana k lee</VALUE></FN><N><FAMILY>lee</FAMILY><GIVEN>dana k</GIVEN></N><EMAIL><VALUE>dana.k-lee@example.test</VALUE></EMAIL><KEY><X509/><BINVAL>DANACERT</BINVAL></KEY></vCard>',
    )
    expect(cards.find((card) => card!.includes('EVECERT'))).toContain('<FN><VALUE>Eve &lt;&amp; Co&gt;</VALUE></FN>')
  })

  it('leaves open the contacts handle the contacts view holds, and closes only one it opened', async () => {
    const client = await session.signIn({ mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', messages: [] } } })
    const openHandles = () => session.sim.session(client.getSessionId())!.openFolders
    expect(await takeCertificate('bo@example.test', 'Bo Berg', 'CERT1')).toBe(true)
    expect(openHandles()).toEqual([])
    await openContactsFolder(client.createFolderHandle('Contacts'), 'Contacts')
    expect(await takeCertificate('eve@example.test', 'Eve', 'CERT2')).toBe(true)
    expect(openHandles()).toEqual(['Contacts-MM-1'])
    expect(session.sim.mailbox(USER, 'Contacts')!.messages).toHaveLength(2)
  })
})
