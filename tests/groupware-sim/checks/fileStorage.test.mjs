import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { control, login, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, userName = 'anna') {
  sim.addUser({ userName, password: 'secret' })
  return (await login(sim, userName, 'secret')).urlID
}

/** Posts one request and answers the whole answer's text. */
async function ask(sim, urlID, request) {
  return (await post(sim, urlID, `<TARNEL>${request}</TARNEL>`)).text
}

describe('the file storage requests', () => {
  const sim = useSimulator()

  it('lists a folder as file elements with name, type, size and time, and reads attributes nested in one element', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'Docs/a.txt', 'abc')
    sim.configureStorage('anna', { dirs: ['Docs/Sub'], accessPwd: { 'Docs/a.txt': 'K1' }, acl: { 'Docs/a.txt': [['bob', 'lr']] } })

    const listing = await ask(sim, urlID, '<fileList directory="/Docs" id="1"/>')
    const attributes = await ask(sim, urlID, '<fileLock fileName="Docs/a.txt" timeout="60" id="2"/><fileAttrRead fileName="/Docs/a.txt" id="3"/>')

    assert.match(listing, /<file fileName="Sub" type="directory" timeModified="\d{8}T\d{6}" id="1"\/>/)
    assert.match(listing, /<file fileName="a.txt" type="file" size="3" timeModified="\d{8}T\d{6}" id="1"\/>/)
    assert.match(
      attributes,
      /<attributes fileName="Docs\/a.txt" id="3"><accessPwd key="K1"\/><ACL><subKey key="bob">lr<\/subKey><\/ACL><locks><lock user="anna" time="\d{8}T\d{6}"\/><\/locks><\/attributes>/,
    )
  })

  it('gives every listed item the time it came: stored, put in by a test, or a folder that only holds files', async () => {
    const serverTime = (ms) => new Date(ms).toISOString().replace(/[-:]/g, '').slice(0, 15)
    const started = serverTime(Date.now() - 1000)
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'Seeded/deep/a.txt', 'abc')
    await ask(sim, urlID, '<fileDirCreate fileName="Made" id="1"/><fileWrite fileName="Made/b.txt" id="2"><base64>Yg==</base64></fileWrite>')
    const listed = async (folder) =>
      [...(await ask(sim, urlID, `<fileList directory="${folder}" id="3"/>`)).matchAll(/fileName="([^"]+)"[^>]*timeModified="(\d{8}T\d{6})"/g)].map((m) => [m[1], m[2]])
    for (const folder of ['/', '/Seeded', '/Seeded/deep', '/Made']) {
      const items = await listed(folder)
      assert.ok(items.length > 0, folder)
      for (const [name, time] of items) assert.ok(time >= started && time <= serverTime(Date.now()), `${folder} ${name}: ${time}`)
    }
  })

  it('refuses "." and ".." segments and control characters instead of resolving them', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'a.txt', 'a')
    for (const path of ['/Docs/../a.txt', './a.txt', '~anna/../anna/a.txt', 'a&#10;.txt']) {
      const text = await ask(sim, urlID, `<fileRead fileName="${path}" id="1"/>`)
      assert.match(text, /<response id="1" errorText="Invalid file name" errorNum="512"\/>/, path)
    }
    const template = await ask(sim, urlID, '<skinFileRead fileName="../secret" skinName="tervalo" id="1"/>')
    assert.match(template, /errorText="Invalid file name"/)
  })

  it("reaches another user's items only with the right letter their access list grants", async () => {
    sim.addUser({ userName: 'bob', password: 'x' })
    sim.putFile('bob', 'Shared/a.txt', 'a')
    sim.configureStorage('bob', { acl: { Shared: [['anna', 'lr']] } })
    const urlID = await signedIn(sim)

    const read = await ask(sim, urlID, '<fileRead fileName="~bob/Shared/a.txt" id="1"/>')
    const write = await ask(sim, urlID, '<fileWrite fileName="~bob/Shared/b.txt" position="new" id="2"><base64>YQ==</base64></fileWrite>')
    const subscribe = await ask(sim, urlID, '<fileSubUpdate fileName="~bob/Shared" subscription="yes" id="3"/><fileSubList id="4"/>')

    assert.match(read, /<fileRead fileName="Shared\/a.txt" size="1" id="1">a<\/fileRead>/)
    assert.match(write, /<response id="2" errorText="Access denied" errorNum="535"\/>/)
    assert.match(subscribe, /<fileSub fileName="~bob\/Shared" id="4"\/>/)
    assert.deepEqual(Object.keys(sim.storage('bob').files), ['Shared/a.txt'])
  })

  it('appends content unless the position is "new", and answers no element for a missing skin file', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'log.txt', 'a')
    await ask(sim, urlID, '<fileWrite fileName="/log.txt" id="1"><base64>Yg==</base64></fileWrite>')
    assert.equal(sim.storage('anna').files['log.txt'], 'ab')
    await ask(sim, urlID, '<fileWrite fileName="/log.txt" position="new" id="2"><base64>Yw==</base64></fileWrite>')
    assert.equal(sim.storage('anna').files['log.txt'], 'c')
    const skin = await ask(sim, urlID, '<skinFileRead fileName="none.docx" skinName="tervalo" id="3"/>')
    assert.match(skin, /<TARNEL><response id="3"\/><\/TARNEL>$/)
  })

  it('sets up storage, uploads and templates through the control API for tests in another process', async () => {
    const urlID = await signedIn(sim)
    await control(sim, 'POST', 'storage', { user: 'anna', dirs: ['In'], uploads: { u1: Buffer.from('up').toString('base64') } })
    await control(sim, 'POST', 'skinFiles', { skin: 'tervalo', name: 't.docx', base64: 'UEsDBA==' })

    const text = await ask(sim, urlID, '<fileStore uploadID="u1" fileName="/In/up.txt" id="1"/><skinFileRead fileName="t.docx" skinName="tervalo" id="2"/>')
    const { json } = await control(sim, 'GET', 'storage?user=anna')

    assert.match(text, /<response id="1"\/><skinFile fileName="t.docx" id="2"><base64>UEsDBA==<\/base64><\/skinFile>/)
    assert.deepEqual(json, { dirs: ['In'], files: { 'In/up.txt': 'up' }, attributes: {} })
  })

  it('answers a public link without a session while its key is set, and 404 for a wrong key, a folder or a revoked link', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'Docs/a b.txt', 'public bytes')
    sim.configureStorage('anna', { dirs: ['Docs'], accessPwd: { 'Docs/a b.txt': 'Key12345', Docs: 'Dir12345' } })
    const fetchLink = async (path) => {
      const response = await fetch(sim.url + path)
      return [response.status, await response.text()]
    }

    assert.deepEqual(await fetchLink('/~anna/protected/pwd/Key12345/a%20b.txt'), [200, 'public bytes'])
    for (const path of ['/~anna/protected/pwd/Wrong123/a%20b.txt', '/~anna/protected/pwd/Dir12345/Docs', '/~zed/protected/pwd/Key12345/a%20b.txt']) {
      assert.equal((await fetchLink(path))[0], 404, path)
    }
    await ask(sim, urlID, '<fileAttrWrite fileName="/Docs/a b.txt" id="1"><accessPwd/></fileAttrWrite>')
    assert.equal((await fetchLink('/~anna/protected/pwd/Key12345/a%20b.txt'))[0], 404)
  })
})
