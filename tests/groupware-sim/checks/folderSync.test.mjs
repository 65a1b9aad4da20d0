import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, post, useSimulator } from './helpers.mjs'

describe('folderSync', () => {
  const sim = useSimulator()

  it('reports what changed since the open, at most `limit` changes at a time, each change once', async () => {
    sim.addUser({ userName: 'anna', password: 'secret', mailboxes: { INBOX: [{ subject: 'a' }, { subject: 'b' }, { subject: 'c' }] } })
    const { urlID } = await login(sim, 'anna', 'secret')
    const send = (xml) => post(sim, urlID, `<TARNEL>${xml}</TARNEL>`).then((answer) => answer.text)
    await send('<folderOpen mailbox="INBOX" folder="INBOX-MM-1" id="r1"><field>Subject</field></folderOpen>')
    assert.match(await send('<folderSync folder="INBOX-MM-1" limit="300" id="r2"/>'), /<TARNEL><response id="r2"\/><\/TARNEL>$/)
    sim.expunge('anna', 'INBOX', [1])
    sim.setFlags('anna', 'INBOX', 2, ['Seen'])
    sim.addMessages('anna', 'INBOX', [{ subject: 'd' }])
    const first = await send('<folderSync folder="INBOX-MM-1" limit="2" id="r3"/>')
    assert.match(first, /<folderReport folder="INBOX-MM-1" mode="removed" UID="1" id="r3"\/>/)
    assert.match(first, /<folderReport folder="INBOX-MM-1" mode="updated" UID="2" id="r3"><FLAGS>Seen<\/FLAGS><\/folderReport>/)
    assert.doesNotMatch(first, /UID="4"/)
    assert.match(
      await send('<folderSync folder="INBOX-MM-1" limit="2" id="r4"/>'),
      /^[^]*<TARNEL><folderReport folder="INBOX-MM-1" UID="4" mode="added" id="r4"><Subject>d<\/Subject><\/folderReport><response id="r4"\/><\/TARNEL>$/,
    )
    assert.match(await send('<folderSync folder="INBOX-MM-1" id="r5"/>'), /<TARNEL><response id="r5"\/><\/TARNEL>$/)
    assert.match(await send('<folderSync folder="Nope-MM-1" id="r6"/>'), /errorText="Folder Nope-MM-1 is not open"/)
  })
})
