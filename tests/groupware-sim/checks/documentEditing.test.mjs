import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { login, post, useSimulator } from './helpers.mjs'

async function signedIn(sim, userName = 'anna') {
  sim.addUser({ userName, password: 'secret', realName: userName === 'anna' ? 'Anna Berg' : '' })
  return (await login(sim, userName, 'secret')).urlID
}

function wopi(sim, urlID, query, init) {
  return fetch(`${sim.url}/Session/${urlID}/wopi.tvlq?${new URLSearchParams(query)}`, init)
}

const AS_JSON = 'timeout="5" Content-Type="application" Content-Subtype="json"'

/** The bridge's answer to a retrieveURL the page sends through the server: {responseCode, body}. */
async function throughServer(sim, urlID, path, value, attrs = AS_JSON) {
  const body = JSON.stringify(value).replace(/&/g, '&amp;').replace(/</g, '&lt;')
  const { text } = await post(sim, urlID, `<TARNEL><retrieveURL url="${sim.editorUrl}${path}" ${attrs} id="1"><body>${body}</body></retrieveURL></TARNEL>`)
  const code = Number(/responseCode="(\d+)"/.exec(text)?.[1])
  const base64 = /<base64>([^<]*)<\/base64>/.exec(text)?.[1] ?? ''
  return { responseCode: code, body: JSON.parse(Buffer.from(base64, 'base64').toString('utf8')) }
}

const CROSS_ORIGIN = ['access-control-allow-origin', 'access-control-allow-headers', 'access-control-allow-methods', 'access-control-expose-headers']

describe('the WOPI host script', () => {
  const sim = useSimulator()

  it('describes, reads and writes a file of the signed-in account, with the cross-origin headers for the editor', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'Docs/report.docx', 'first')

    const info = await wopi(sim, urlID, { file: 'Docs/report.docx' })
    const read = await wopi(sim, urlID, { file: 'Docs/report.docx', action: 'getfile' })
    const readBytes = await read.text()
    const written = await wopi(sim, urlID, { file: 'Docs/report.docx', action: 'putfile' }, { method: 'POST', body: 'second' })

    assert.equal(info.status, 200)
    assert.deepEqual(await info.json(), {
      BaseFileName: 'report.docx',
      Size: 5,
      OwnerId: 'anna',
      UserId: 'anna',
      UserFriendlyName: 'Anna Berg',
      UserCanWrite: true,
      UserCanNotWriteRelative: true,
      SupportsLocks: false,
      SupportsUpdate: true,
      DisablePrint: false,
      DisableExport: false,
      DisableCopy: false,
    })
    assert.equal(info.headers.get('access-control-allow-origin'), sim.editorUrl)
    assert.equal(info.headers.get('access-control-expose-headers'), 'X-WOPI-Lock, X-WOPI-LockFailureReason, X-WOPI-ItemVersion')
    assert.equal(readBytes, 'first')
    assert.equal(read.headers.get('x-wopi-itemversion'), '1')
    assert.equal(read.headers.get('content-type'), 'application/octet-stream')
    assert.equal(written.status, 200)
    assert.match((await written.json()).LastModifiedTime, /GMT$/)
    assert.equal(sim.storage('anna').files['Docs/report.docx'], 'second')
  })

  it('names a file at the top of the storage as the whole path, and a missing file with size 0', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'top.docx', 'abc')
    const top = await (await wopi(sim, urlID, { file: 'top.docx', action: 'checkfileinfo' })).json()
    const missing = await (await wopi(sim, urlID, { file: 'Docs/none.docx' })).json()
    assert.deepEqual([top.BaseFileName, top.Size], ['top.docx', 3])
    assert.deepEqual([missing.BaseFileName, missing.Size], ['none.docx', 0])
  })

  it('answers OPTIONS without parameters, and every failure with its status and text but no cross-origin headers', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'locked.docx', 'x')
    const options = await wopi(sim, urlID, {}, { method: 'OPTIONS' })
    assert.equal(options.status, 200)
    assert.equal(await options.text(), '')
    assert.equal(options.headers.get('access-control-allow-methods'), 'GET, POST, OPTIONS')

    const cases = [
      ['no session', 'nosuchsession', { file: 'a.docx' }, undefined, 401, 'Not authenticated'],
      ['no file', urlID, { action: 'getfile' }, undefined, 400, 'Missing file parameter'],
      ['missing file', urlID, { file: 'none.docx', action: 'getfile' }, undefined, 404, 'File not found'],
      ['empty body', urlID, { file: 'a.docx', action: 'putfile' }, { method: 'POST', body: '' }, 400, 'No data received'],
      ['missing folder', urlID, { file: 'Nowhere/a.docx', action: 'putfile' }, { method: 'POST', body: 'x' }, 500, 'Folder Nowhere does not exist'],
      ['unknown action', urlID, { file: 'a.docx', action: 'lock' }, undefined, 501, 'Unknown action: lock'],
      ['dot-dot segment', urlID, { file: 'Docs/../locked.docx', action: 'getfile' }, undefined, 400, 'Invalid file parameter'],
      ['dot segment', urlID, { file: './locked.docx' }, undefined, 400, 'Invalid file parameter'],
      ['empty segment', urlID, { file: 'Docs//locked.docx' }, undefined, 400, 'Invalid file parameter'],
    ]
    for (const [name, session, query, init, status, error] of cases) {
      const answer = await wopi(sim, session, query, init)
      assert.equal(answer.status, status, name)
      assert.deepEqual(await answer.json(), { error }, name)
      for (const header of CROSS_ORIGIN) assert.equal(answer.headers.get(header), null, `${name}: ${header}`)
    }
    assert.equal(sim.storage('anna').files['a.docx'], undefined)
  })

  it("needs the read right on another account's file to read it and the write right to write it", async () => {
    sim.addUser({ userName: 'bob', password: 'secret' })
    sim.putFile('bob', 'Shared/read.docx', 'r')
    sim.putFile('bob', 'Shared/write.docx', 'w')
    sim.putFile('bob', 'Private/no.docx', 'n')
    sim.configureStorage('bob', { acl: { 'Shared/read.docx': [['anna', 'lr']], 'Shared/write.docx': [['anna', 'lrw']], Private: [['carl', 'lr']] } })
    const urlID = await signedIn(sim)

    const readInfo = await (await wopi(sim, urlID, { file: '~bob/Shared/read.docx' })).json()
    const writeInfo = await (await wopi(sim, urlID, { file: '~bob/Shared/write.docx' })).json()
    const refusedWrite = await wopi(sim, urlID, { file: '~bob/Shared/read.docx', action: 'putfile' }, { method: 'POST', body: 'changed' })
    const allowedWrite = await wopi(sim, urlID, { file: '~bob/Shared/write.docx', action: 'putfile' }, { method: 'POST', body: 'changed' })
    const refusedRead = await wopi(sim, urlID, { file: '~bob/Private/no.docx', action: 'getfile' })
    const refusedInfo = await wopi(sim, urlID, { file: '~bob/Private/no.docx' })

    assert.deepEqual([readInfo.UserCanWrite, writeInfo.UserCanWrite], [false, true])
    assert.deepEqual([refusedWrite.status, refusedRead.status, refusedInfo.status, allowedWrite.status], [403, 403, 403, 200])
    assert.deepEqual(await refusedRead.json(), { error: 'Access denied' })
    const files = sim.storage('bob').files
    assert.deepEqual([files['Shared/read.docx'], files['Shared/write.docx']], ['r', 'changed'])
  })
})

describe('the document bridge and the stand-in editor', () => {
  const sim = useSimulator()

  it('registers an account with its password only, and serves the editor WOPI in that account until it unregisters', async () => {
    const urlID = await signedIn(sim)
    sim.putFile('anna', 'Docs/a.docx', 'text')

    const refused = await throughServer(sim, urlID, '/register', { username: 'anna', password: 'wrong' })
    const { body } = await throughServer(sim, urlID, '/register', { username: 'anna', password: 'secret' })
    const source = `${sim.editorUrl}/wopi/files/${encodeURIComponent('Docs/a.docx')}`
    const info = await (await fetch(`${source}?access_token=${body.token}`)).json()
    const put = await fetch(`${source}/contents?access_token=${body.token}`, { method: 'POST', body: 'edited' })
    const contents = await (await fetch(`${source}/contents?access_token=${body.token}`)).text()
    const badToken = await fetch(`${source}?access_token=nope`)
    await throughServer(sim, urlID, '/unregister', { token: body.token })
    const afterUnregister = await fetch(`${source}?access_token=${body.token}`)

    assert.deepEqual(refused, { responseCode: 401, body: { error: 'Invalid credentials' } })
    assert.equal(info.BaseFileName, 'a.docx')
    assert.equal(put.status, 200)
    assert.equal(contents, 'edited')
    assert.deepEqual([badToken.status, afterUnregister.status], [401, 401])
  })

  it('converts a page to a PDF that names its title', async () => {
    const urlID = await signedIn(sim)
    const { responseCode, body } = await throughServer(sim, urlID, '/convert-to-pdf', { html: '<html><head><title>Quarterly (draft)</title></head></html>' })
    const pdf = Buffer.from(body.pdf, 'base64').toString('latin1')
    assert.equal(responseCode, 200)
    assert.match(pdf, /^%PDF-1\.4/)
    assert.match(pdf, /\(Quarterly \\\(draft\\\)\) Tj/)
  })

  for (const [what, attrs, answer] of [
    ['without a media type', 'timeout="15"', [415, 'Unsupported content type']],
    ['as text', 'timeout="15" Content-Type="text" Content-Subtype="plain"', [415, 'Unsupported content type']],
    ['as a fetch', 'timeout="15" method="GET" Content-Type="application" Content-Subtype="json"', [405, 'Method not allowed']],
  ]) {
    it(`refuses a page posted ${what}`, async () => {
      const urlID = await signedIn(sim)
      const { responseCode, body } = await throughServer(sim, urlID, '/convert-to-pdf', { html: '<title>x</title>' }, attrs)
      assert.deepEqual([responseCode, body.error], answer)
    })
  }

  it("sends the application's page with the entry's security headers, which let it frame the editor", async () => {
    const page = await fetch(`${sim.url}/`)
    const script = await fetch(`${sim.url}/app.js`)
    const policy = page.headers.get('content-security-policy')
    assert.match(policy, /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; /)
    assert.ok(policy.includes(`frame-src https: http://localhost:9980 ${sim.editorUrl};`), policy)
    assert.ok(policy.endsWith("object-src 'none'; base-uri 'self'; form-action 'self'"), policy)
    assert.equal(page.headers.get('referrer-policy'), 'strict-origin-when-cross-origin')
    assert.equal(page.headers.get('permissions-policy'), 'camera=(), microphone=(), geolocation=()')
    assert.equal(script.headers.get('content-security-policy'), null)
  })

  it('serves the stand-in editor page at the editor path on its own port', async () => {
    const page = await fetch(`${sim.editorUrl}/browser/dist/cool.html?WOPISrc=x`)
    assert.equal(page.status, 200)
    assert.match(await page.text(), /Host_PostmessageReady/)
    assert.notEqual(new URL(sim.editorUrl).port, new URL(sim.url).port)
  })
})
