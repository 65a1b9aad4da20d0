// Writing a contact against the simulated server: a write that has to open the contacts
// mailbox itself closes its handle afterwards, and leaves alone a handle someone else holds.
import { describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { contactAppend, openContactsFolder } from './contactAppend'

const session = useSignedInSimulator()
const FORM = { displayName: 'Lea Lind', firstName: 'Lea', lastName: 'Lind', emails: [{ type: 'work', value: 'lea@example.test' }], phones: [] }

async function signIn() {
  const client = await session.signIn({ mailboxes: { Contacts: { mailboxClass: 'IPF.Contact', messages: [] } } })
  return { client, openHandles: () => session.sim.session(client.getSessionId())!.openFolders }
}

describe('writing a contact', () => {
  it('closes the handle it opened for the write, on success and on a refused write', async () => {
    const { openHandles } = await signIn()
    const uid = await contactAppend(FORM)
    expect(uid).not.toBe('')
    expect(session.sim.mailbox(USER, 'Contacts')!.messages.map((message) => message.subject)).toEqual(['Lea Lind'])
    expect(openHandles()).toEqual([])

    await expect(contactAppend(FORM, { mailbox: 'Contacts', uid: '999' })).rejects.toThrow()
    expect(openHandles(), 'a failed write closes its handle too').toEqual([])
  })

  it('leaves open the handle another holder opened, and writes through a given handle without opening one', async () => {
    const { client, openHandles } = await signIn()
    await openContactsFolder(client.createFolderHandle('Contacts'), 'Contacts')
    await contactAppend(FORM)
    expect(openHandles()).toEqual(['Contacts-MM-1'])

    session.sim.clearLog()
    await contactAppend({ ...FORM, displayName: 'Bo Berg' }, { folderHandle: 'Contacts-MM-1', mailbox: 'Contacts' })
    expect(session.requests().map((request) => request.match(/^<(\w+)/)![1])).toEqual(['contactAppend'])
    expect(session.sim.mailbox(USER, 'Contacts')!.messages).toHaveLength(2)
  })
})
