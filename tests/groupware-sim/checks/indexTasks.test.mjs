import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, poll, post, useSimulator } from './helpers.mjs'

function taskStart(programName, param) {
  const json = JSON.stringify({ sessionid: 'x', ...param }).replace(/&/g, '&amp;').replace(/</g, '&lt;')
  return `<TARNEL><taskStart programName="${programName}" id="req_1"><param>${json}</param></taskStart></TARNEL>`
}

const unescape = (text) =>
  text.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&apos;/g, "'").replace(/&amp;/g, '&')

/** The payloads of the reportSearchResult events the session's poll delivers after `ackSeq`. */
async function payloads(sim, urlID, ackSeq = 0) {
  const { text } = await poll(sim, urlID, ackSeq, 2)
  const found = [...text.matchAll(/<taskEvent taskRef="\d+" eventName="reportSearchResult">([^<]*)<\/taskEvent>/g)]
  assert.ok(found.length > 0, text)
  return found.map((match) => JSON.parse(unescape(match[1])))
}

describe('contacts index updates', () => {
  const sim = useSimulator()

  it('answers the rows above the highest known UID, then the changed and removed ones', async () => {
    sim.addUser({ userName: 'anna', password: 'secret' })
    sim.configure({ programs: ['multimailboxsearch'] })
    sim.putContacts('anna', 'Contacts', [{ uid: 1, fullName: 'Ann' }, { uid: 2, fullName: "O'Brien" }])
    sim.putContacts('anna', 'Work:Team', [{ uid: 4, fullName: 'Bo', type: 'group', members: 'Cy <cy@x>' }])
    const { urlID } = await login(sim, 'anna', 'secret')
    await post(sim, urlID, taskStart('multimailboxsearch', { command: 'fetchContactsIndex', sinceUID: 'Contacts:1|Work:Team:4' }))
    const [first] = await payloads(sim, urlID)
    assert.deepEqual(first, { type: 'contactsIndexData', data: { added: { Contacts: [{ uid: 2, fullName: "O'Brien" }] }, deleted: {} } })

    sim.putContacts('anna', 'Contacts', [{ uid: 1, fullName: 'Ann Lee' }])
    sim.removeContacts('anna', 'Contacts', [2])
    await post(sim, urlID, taskStart('multimailboxsearch', { command: 'fetchContactsIndex', sinceUID: 'Contacts:2|Work:Team:4' }))
    const [, second] = await payloads(sim, urlID)
    assert.deepEqual(second.data, { added: { Contacts: [{ uid: 1, fullName: 'Ann Lee' }] }, deleted: { Contacts: [2] } })
  })
})

describe('files index updates', () => {
  const sim = useSimulator()

  it('answers unknown and changed entries of the storage and the known paths that are gone, leaving out the private folder', async () => {
    sim.addUser({ userName: 'anna', password: 'secret' })
    sim.configure({ programs: ['filesindex'] })
    sim.putFile('anna', 'Docs/Plans/q1 report.TXT', 'Quarterly numbers, quarterly plans')
    sim.putFile('anna', 'notes.txt', 'x')
    sim.putFile('anna', 'private/index/files.db', 'SQLite')
    sim.configureStorage('anna', { dirs: ['Empty'], acl: { Docs: [['bob', 'lrs']] }, accessPwd: { 'notes.txt': 'k1' } })
    const { urlID } = await login(sim, 'anna', 'secret')
    await post(sim, urlID, taskStart('filesindex', { command: 'fetchFilesIndex', knownPaths: 'notes.txt|old.txt' }))
    const [first] = await payloads(sim, urlID)
    assert.equal(first.type, 'filesIndexData')
    assert.deepEqual(first.data.deleted, ['old.txt'])
    const folder = { extension: '', is_directory: '1', size: '0', date_modified: '', date_created: '', acl: '[]', access_key: '', content_keywords: '' }
    assert.deepEqual(first.data.added, [
      {
        path: 'Docs/Plans/q1 report.TXT', name: 'q1 report.TXT', extension: 'txt', is_directory: '0', size: '34',
        date_modified: '', date_created: '', acl: '[]', access_key: '', content_keywords: 'quarterly numbers plans', parent_path: 'Docs/Plans',
      },
      { ...folder, path: 'Docs/Plans', name: 'Plans', parent_path: 'Docs' },
      { ...folder, path: 'Docs', name: 'Docs', acl: '[{"identity":"bob","rights":"lrs"}]', parent_path: '' },
      { ...folder, path: 'Empty', name: 'Empty', parent_path: '' },
    ])

    sim.putFile('anna', 'notes.txt', 'longer now')
    sim.configure({ filesIndex: { addedFile: true } })
    await post(sim, urlID, taskStart('filesindex', { command: 'fetchFilesIndex', knownPaths: 'notes.txt|Docs|Docs/Plans|Docs/Plans/q1 report.TXT|Empty' }))
    const [, second] = await payloads(sim, urlID)
    assert.deepEqual(second.data, { addedFile: 'index/files-added.json' })
    const file = await fetch(`${sim.url}/Session/${urlID}/DOWNLOAD/private/index/files-added.json`)
    const update = await file.json()
    assert.deepEqual(update.added.map((row) => [row.path, row.size]), [['notes.txt', '10']])
    assert.deepEqual(update.deleted, [])
  })
})
