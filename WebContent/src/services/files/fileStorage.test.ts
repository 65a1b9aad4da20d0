// The file storage client against the simulated server, with the real engine.
import { describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { initTARNELClient } from '../core/tarnel'
import {
  copyItem,
  createDirectory,
  createDocumentFromTemplate,
  fetchItemAttributes,
  fileCopy,
  fileDirCreate,
  fileDirInfo,
  fileList,
  fileRead,
  fileStore,
  formatRightsStr,
  getACL,
  getDownloadUrl,
  getFileAttributes,
  getPublicUrl,
  getSharedFolders,
  listFiles,
  lockFileItem,
  removeACL,
  removeItem,
  renameItem,
  saveAttachmentToFiles,
  setACL,
  setShared,
  unlockFileItem,
  unsubscribe,
  uploadFile,
} from '.'

const { sim, signIn, requests } = useSignedInSimulator()
const BOB = 'bob@example.test'

describe('listing a folder', () => {
  it('asks for the absolute folder and gives each entry its path, folders first, then by name', async () => {
    await signIn()
    sim.putFile(USER, 'Documents/b.txt', 'bb')
    sim.putFile(USER, 'Documents/A.txt', 'a')
    sim.configureStorage(USER, { dirs: ['Documents/zeta'] })

    const entries = await listFiles('Documents')

    expect(requests()).toEqual(['<fileList directory="/Documents"/>'])
    expect(entries.map((entry) => [entry.path, entry.isDirectory, entry.size])).toEqual([
      ['/Documents/zeta', true, 0],
      ['/Documents/A.txt', false, 1],
      ['/Documents/b.txt', false, 2],
    ])
  })

  it('lists the root without a directory, and drops names that would not stay inside the folder', async () => {
    await signIn()
    sim.putFile(USER, 'a.txt', 'a')
    sim.putFile(USER, '..', 'escapes the folder')
    sim.putFile(USER, '$meta', 'internal')

    expect((await listFiles()).map((entry) => entry.path)).toEqual(['/a.txt'])
    expect((await listFiles('')).map((entry) => entry.path)).toEqual(['/a.txt'])
    expect(requests()).toEqual(['<fileList/>', '<fileList/>'])
  })

  it('builds the paths of a folder given with a trailing "/" with one separator', async () => {
    await signIn()
    sim.putFile(USER, 'Docs/a.txt', 'a')

    expect((await listFiles('/Docs/')).map((entry) => entry.path)).toEqual(['/Docs/a.txt'])
    expect((await listFiles('/')).map((entry) => entry.path)).toEqual(['/Docs'])
  })

  it("passes another user's folder unchanged and reads it with the rights that user gave", async () => {
    sim.addUser({ userName: BOB, password: 'x' })
    sim.putFile(BOB, 'Shared/plan.txt', 'plan')
    sim.putFile(BOB, 'Private/diary.txt', 'secret')
    sim.configureStorage(BOB, { acl: { Shared: [[USER, 'lr']] } })
    await signIn()

    expect((await listFiles(`~${BOB}/Shared`)).map((entry) => entry.path)).toEqual([`~${BOB}/Shared/plan.txt`])
    await expect(listFiles(`~${BOB}/Private`)).rejects.toThrow('Access denied')
    expect(requests()[0]).toBe(`<fileList directory="~${BOB}/Shared"/>`)
  })

  it('fails with the server text for a folder that does not exist', async () => {
    await signIn()
    await expect(listFiles('/Nowhere')).rejects.toThrow('Folder Nowhere does not exist')
  })

  it('sends the raw listing request with filter and hidden files, and the directory as given', async () => {
    await signIn()
    sim.putFile(USER, 'Docs/a.txt', 'a')
    sim.putFile(USER, 'Docs/b.pdf', 'b')
    sim.putFile(USER, 'Docs/.hidden.txt', 'h')

    const visible = await fileList('Docs', { filter: '*.txt' })
    const all = await fileList('Docs', { filter: '*.txt', showHidden: true })

    expect(visible.map((entry) => entry.name)).toEqual(['a.txt'])
    expect(all.map((entry) => entry.name).sort()).toEqual(['.hidden.txt', 'a.txt'])
    expect(requests()).toEqual(['<fileList directory="Docs" filter="*.txt"/>', '<fileList directory="Docs" filter="*.txt" showHidden="yes"/>'])
  })
})

describe('changing the storage', () => {
  it('uploads, reads, copies, renames and removes files and folders', async () => {
    await signIn()
    let progress: number[] = []
    await createDirectory('Docs')
    await uploadFile('/Docs/a b.txt', new Blob(['hello & <world>']), (percent) => (progress = [...progress, percent]))
    await copyItem('/Docs/a b.txt', '/Docs/copy.txt')
    await renameItem('/Docs', '/Archive')
    await createDirectory('/Archive/Old')
    await removeItem('/Archive/copy.txt')

    expect(progress).toEqual([100])
    expect(sim.storage(USER)).toMatchObject({ dirs: ['Archive', 'Archive/Old'], files: { 'Archive/a b.txt': 'hello & <world>' } })
    expect(await fileRead('/Archive/a b.txt')).toEqual({ content: 'hello & <world>', size: 15, mimeType: null })
    expect(requests().slice(0, 2)).toEqual([
      '<fileDirCreate fileName="/Docs"/>',
      '<fileWrite fileName="/Docs/a b.txt" type="binary" position="new"><base64>aGVsbG8gJiA8d29ybGQ+</base64></fileWrite>',
    ])
  })

  it('carries names with XML characters escaped, so they come back unchanged', async () => {
    await signIn()
    const name = `Tom & "Jerry's" <1>.txt`
    sim.putFile(USER, name, 'x')

    await renameItem('/' + name, `/${name}.bak`)

    expect((await listFiles('/')).map((entry) => entry.name)).toEqual([`${name}.bak`])
    expect(requests()[0]).toBe(
      '<fileRename fileName="/Tom &amp; &quot;Jerry&apos;s&quot; &lt;1&gt;.txt" newName="/Tom &amp; &quot;Jerry&apos;s&quot; &lt;1&gt;.txt.bak"/>',
    )
  })

  it('reads part of a file as Base64, byte for byte', async () => {
    await signIn()
    sim.putFile(USER, 'bin/data', new Uint8Array([0, 255, 1, 254, 2]))

    expect(await fileRead('bin/data', { position: 1, limit: 3, encoding: 'base64' })).toEqual({ content: '/wH+', size: 5, mimeType: null })
    expect(requests()).toEqual(['<fileRead fileName="bin/data" position="1" limit="3" encoding="base64"/>'])
  })

  it.each([
    ['renaming onto an existing file', () => renameItem('/a.txt', '/b.txt'), 'File b.txt already exists'],
    ['copying onto an existing file', () => copyItem('/a.txt', '/b.txt'), 'File b.txt already exists'],
    ['moving a folder into itself', () => renameItem('/Docs', '/Docs/Inner'), 'Cannot move Docs into itself'],
    ['creating a folder that exists', () => createDirectory('/Docs'), 'File Docs already exists'],
    ['creating a folder in a missing one', () => fileDirCreate('/Missing/New'), 'Folder Missing does not exist'],
    ['removing what is not there', () => removeItem('/gone.txt'), 'File gone.txt does not exist'],
    ['writing into a missing folder', () => uploadFile('/Missing/a.txt', new Blob(['x'])), 'Folder Missing does not exist'],
  ])('lets the server text reach the caller when %s, and changes nothing', async (_, change, text) => {
    await signIn()
    sim.putFile(USER, 'a.txt', 'a')
    sim.putFile(USER, 'b.txt', 'b')
    sim.configureStorage(USER, { dirs: ['Docs'] })
    const before = sim.storage(USER)

    await expect(change()).rejects.toThrow(text)
    expect(sim.storage(USER)).toEqual(before)
  })

  it('replaces a file only when asked to overwrite, and stores an upload under its id', async () => {
    await signIn()
    sim.putFile(USER, 'a.txt', 'new')
    sim.putFile(USER, 'b.txt', 'old')
    sim.configureStorage(USER, { uploads: { up1: 'uploaded' } })

    await fileCopy('/a.txt', '/b.txt', { overwrite: true })
    await fileStore('up1', '/c.txt')
    await expect(fileStore('up1', '/d.txt')).rejects.toThrow('Upload up1 not found')

    expect(sim.storage(USER)?.files).toEqual({ 'a.txt': 'new', 'b.txt': 'new', 'c.txt': 'uploaded' })
    expect(requests().slice(0, 2)).toEqual([
      '<fileCopy fileName="/a.txt" newName="/b.txt" overwrite="yes"/>',
      '<fileStore uploadID="up1" fileName="/c.txt"/>',
    ])
  })

  it('fails with "Failed to read file" when the file cannot be read, before sending anything', async () => {
    await signIn()
    const unreadable = { arrayBuffer: () => Promise.reject(new Error('gone')) } as unknown as Blob
    await expect(uploadFile('/a.txt', unreadable)).rejects.toThrow('Failed to read file')
    expect(requests()).toEqual([])
  })

  it("reports the storage's use, with a quota given as digits", async () => {
    await signIn()
    sim.putFile(USER, 'Docs/a.txt', '1234')
    sim.putFile(USER, 'b.txt', '12')
    sim.configureStorage(USER, { dirs: ['Docs/Sub'], quota: '1000' })

    expect(await fileDirInfo('')).toEqual({ totalSize: 6, fileCount: 2, dirCount: 2, quota: 1000, used: 6 })
    expect(await fileDirInfo('Docs')).toEqual({ totalSize: 4, fileCount: 1, dirCount: 1, quota: 1000, used: 6 })
  })
})

describe('paths that could leave their folder', () => {
  const unsafe = ['/Docs/../../other', `~${BOB}/../${USER}/x`, '..', 'a/./b', 'line\nbreak', 'tab\there']

  it.each(unsafe)('refuses %j in every request before anything is sent', async (path) => {
    await signIn()
    const calls = [
      () => listFiles(path),
      () => fileList(path),
      () => fileRead(path),
      () => createDirectory(path),
      () => fileDirCreate(path),
      () => removeItem(path),
      () => renameItem('/ok.txt', path),
      () => renameItem(path, '/ok.txt'),
      () => copyItem(path, '/ok.txt'),
      () => fileCopy('/ok.txt', path),
      () => uploadFile(path, new Blob(['x'])),
      () => setShared(path, true),
      () => getFileAttributes(path),
      () => setACL(path, BOB, 'lr'),
      () => lockFileItem(path),
      () => unsubscribe(path),
      () => saveAttachmentToFiles(sim.url + '/nothing', path),
      () => createDocumentFromTemplate(path, '/new.docx'),
    ]
    for (const call of calls) await expect(call()).rejects.toThrow('Invalid file path')
    expect(getDownloadUrl(path)).toBeUndefined()
    expect(sim.log).toEqual([])
  })

  it('keeps names that merely contain dots', async () => {
    await signIn()
    sim.putFile(USER, 'v1..2/notes..txt', 'dots')
    expect((await listFiles('/v1..2')).map((entry) => entry.path)).toEqual(['/v1..2/notes..txt'])
    expect(getDownloadUrl('/v1..2/notes..txt')).toMatch(/\/DOWNLOAD\/v1\.\.2\/notes\.\.txt$/)
  })
})

describe('download and public links', () => {
  it('encodes each segment of a download URL, and the URL downloads the file', async () => {
    const client = await signIn()
    sim.putFile(USER, 'My Docs/a#b.pdf', 'pdf bytes')

    const url = getDownloadUrl('/My Docs/a#b.pdf')!

    expect(url).toBe(`${sim.url}/Session/${client.getSessionId()}/DOWNLOAD/My%20Docs/a%23b.pdf`)
    expect(await (await fetch(url)).text()).toBe('pdf bytes')
  })

  it("keeps another user's path under DOWNLOAD, and answers nothing without a session", async () => {
    sim.addUser({ userName: BOB, password: 'x' })
    sim.putFile(BOB, 'Shared/x?.txt', 'shared')
    sim.putFile(BOB, 'Private/y.txt', 'private')
    sim.configureStorage(BOB, { acl: { Shared: [[USER, 'lr']] } })
    await signIn()

    const shared = getDownloadUrl(`~${BOB}/Shared/x?.txt`)!
    expect(shared).toMatch(/\/DOWNLOAD\/~bob%40example\.test\/Shared\/x%3F\.txt$/)
    expect(await (await fetch(shared)).text()).toBe('shared')
    expect((await fetch(getDownloadUrl(`~${BOB}/Private/y.txt`)!)).status).toBe(403)
    initTARNELClient({ baseUrl: sim.url })
    expect(getDownloadUrl('/a.txt')).toBeUndefined()
  })

  it.each([
    [USER, '/Docs/a b#1.pdf', 'KEY12345', `https://example.test/~${USER}/protected/pwd/KEY12345/a%20b%231.pdf`],
    ['carl@localhost', 'x.txt', 'k', `${'ORIGIN'}/~carl@localhost/protected/pwd/k/x.txt`],
    ['dora', 'x.txt', 'k', `${'ORIGIN'}/~dora/protected/pwd/k/x.txt`],
    ['eve@evil.test/x?', 'x.txt', 'k', undefined],
    [USER, 'x.txt', '', undefined],
  ])('builds the public link of %s', async (userName, path, key, expected) => {
    sim.addUser({ userName, password: 'pw' })
    const client = initTARNELClient({ baseUrl: sim.url })
    await client.login(userName, 'pw')
    client.stopAsyncPoll()
    expect(getPublicUrl(path, key)).toBe(expected?.replace('ORIGIN', window.location.origin))
    await client.logout()
  })
})

describe('public sharing', () => {
  it('shares with a fresh 8-character key each time, shows it in the attributes, and stops sharing without a key', async () => {
    await signIn()
    sim.putFile(USER, 'Docs/a b.txt', 'x')

    const first = await setShared('Docs/a b.txt', true)
    const second = await setShared('Docs/a b.txt', true)
    const shared = await getFileAttributes('Docs/a b.txt')
    const off = await setShared('Docs/a b.txt', false)
    const after = await getFileAttributes('Docs/a b.txt')

    expect(first.key).toMatch(/^[A-Za-z0-9]{8}$/)
    expect(second.key).toMatch(/^[A-Za-z0-9]{8}$/)
    expect(second.key).not.toBe(first.key)
    expect(second.publicUrl).toBe(`https://example.test/~${USER}/protected/pwd/${second.key}/a%20b.txt`)
    expect(shared).toMatchObject({ path: 'Docs/a b.txt', isShared: true, accessPwd: second.key, publicUrl: second.publicUrl, isLocked: false })
    expect(off).toEqual({ isShared: false, key: undefined, publicUrl: undefined })
    expect(after).toMatchObject({ isShared: false, accessPwd: null, publicUrl: null })
    expect(requests()[0]).toBe(`<fileAttrWrite fileName="/Docs/a b.txt"><accessPwd><key>${first.key}</key></accessPwd></fileAttrWrite>`)
    expect(requests()[3]).toBe('<fileAttrWrite fileName="/Docs/a b.txt"><accessPwd/></fileAttrWrite>')
  })

  it('marks listed items shared, with an access list or a public link, and skips an item whose attributes fail', async () => {
    await signIn()
    for (const name of ['linked.txt', 'granted.txt', 'plain.txt', 'failing.txt']) sim.putFile(USER, name, 'x')
    sim.configureStorage(USER, {
      accessPwd: { 'linked.txt': 'K', 'failing.txt': 'K' },
      acl: { 'granted.txt': [[BOB, 'lr']] },
    })
    sim.configure({ requestFaults: [{ request: 'fileAttrRead', attrs: { fileName: '/failing.txt' }, errorText: 'Disk error' }] })
    const entries = await listFiles('/')

    await fetchItemAttributes(entries)

    expect(entries.map(({ name, isShared, hasACL, hasPublicLink }) => [name, isShared, hasACL, hasPublicLink])).toEqual([
      ['failing.txt', undefined, undefined, undefined],
      ['granted.txt', true, true, false],
      ['linked.txt', true, false, true],
      ['plain.txt', false, false, false],
    ])
  })
})

describe('access lists', () => {
  it('adds, replaces and removes entries, escaping user names and rights, and sends the delete form for the last', async () => {
    await signIn()
    sim.putFile(USER, 'a.txt', 'x')
    const odd = `o'brien&"co"<x>@example.test`

    await setACL('a.txt', BOB, 'lr')
    await setACL('a.txt', odd, 'lrw')
    await setACL('a.txt', BOB, 'lrwda')
    const acl = await getACL('a.txt')
    await removeACL('a.txt', BOB)
    await removeACL('a.txt', odd)

    expect(acl).toEqual([
      { user: odd, rights: 'lrw', displayRights: 'Read, Write' },
      { user: BOB, rights: 'lrwda', displayRights: 'Read, Write, Admin' },
    ])
    const writes = requests().filter((request) => request.startsWith('<fileAttrWrite'))
    expect(writes[1]).toBe(
      '<fileAttrWrite fileName="/a.txt"><ACL><subKey key="bob@example.test">lr</subKey>' +
        '<subKey key="o&apos;brien&amp;&quot;co&quot;&lt;x&gt;@example.test">lrw</subKey></ACL></fileAttrWrite>',
    )
    expect(writes.at(-1)).toBe('<fileAttrWrite fileName="/a.txt"><ACL mode="delete"/></fileAttrWrite>')
    expect(sim.storage(USER)?.attributes['a.txt']?.acl).toEqual([])
  })

  it.each([
    ['lr', 'Read'],
    ['lrwda', 'Read, Write, Admin'],
    ['l', 'Custom'],
    ['', 'None'],
    ['wa', 'Write, Admin'],
  ])('words the rights %j as %j', (rights, words) => {
    expect(formatRightsStr(rights)).toBe(words)
  })

  it('lets a user with admin rights change the access list of a shared item, and refuses one without', async () => {
    sim.addUser({ userName: BOB, password: 'x' })
    sim.putFile(BOB, 'Shared/a.txt', 'x')
    sim.putFile(BOB, 'Team/b.txt', 'x')
    sim.configureStorage(BOB, { acl: { Shared: [[USER, 'lrwda']], Team: [[USER, 'lr']] } })
    await signIn()

    await setACL(`~${BOB}/Shared/a.txt`, 'carl@example.test', 'lr')
    await expect(setACL(`~${BOB}/Team/b.txt`, 'carl@example.test', 'lr')).rejects.toThrow('Access denied')

    expect(sim.storage(BOB)?.attributes['Shared/a.txt']?.acl).toEqual([{ user: 'carl@example.test', rights: 'lr' }])
  })
})

describe('locks', () => {
  it('locks a file for the default hour and unlocks it', async () => {
    await signIn()
    sim.putFile(USER, 'a.docx', 'x')

    await lockFileItem('a.docx')
    const locked = await getFileAttributes('a.docx')
    await unlockFileItem('a.docx')
    const unlocked = await getFileAttributes('a.docx')

    expect(locked).toMatchObject({ isLocked: true, lockedBy: USER })
    expect(unlocked).toMatchObject({ isLocked: false, lockedBy: null })
    expect(requests()[0]).toBe('<fileLock fileName="/a.docx" timeout="3600"/>')
  })

  it('refuses changes to a file another user holds locked, until it is unlocked', async () => {
    sim.addUser({ userName: BOB, password: 'x' })
    sim.putFile(BOB, 'Shared/a.docx', 'x')
    sim.configureStorage(BOB, {
      acl: {
        Shared: [
          [USER, 'lrwd'],
          [BOB, 'lrwda'],
        ],
      },
    })
    const bob = initTARNELClient({ baseUrl: sim.url })
    await bob.login(BOB, 'x')
    bob.stopAsyncPoll()
    await bob.request('fileLock', { fileName: '/Shared/a.docx', timeout: '60' })
    await signIn()
    const path = `~${BOB}/Shared/a.docx`

    await expect(lockFileItem(path, 30)).rejects.toThrow(`File is locked by ${BOB}`)
    await expect(uploadFile(path, new Blob(['mine']))).rejects.toThrow(`File is locked by ${BOB}`)
    await expect(removeItem(path)).rejects.toThrow(`File is locked by ${BOB}`)
    expect(await getFileAttributes(path)).toMatchObject({ isLocked: true, lockedBy: BOB })
    expect(sim.storage(BOB)?.files['Shared/a.docx']).toBe('x')
  })
})

describe("other users' shared folders", () => {
  it('groups the subscribed folders by owner, leaves out unsafe ones, and unsubscribes', async () => {
    sim.addUser({ userName: BOB, password: 'x' })
    sim.configureStorage(BOB, { dirs: ['Shared'], acl: { Shared: [[USER, 'l']] } })
    await signIn({ fileSubscriptions: [`~${BOB}/Shared`, `~${BOB}/../anna/x`, '~zed/../../etc'] })

    const folders = await getSharedFolders()
    await unsubscribe(`~${BOB}/Shared`)

    expect(folders).toEqual([
      expect.objectContaining({
        path: `~${BOB}`,
        name: 'bob',
        type: 'sharedOwner',
        children: [expect.objectContaining({ path: `~${BOB}/Shared`, name: 'Shared', type: 'sharedFolder', owner: BOB })],
      }),
    ])
    expect(requests()).toEqual(['<fileSubList/>', `<fileSubUpdate fileName="~${BOB}/Shared" subscription="no"/>`])
    expect(sim.subscriptions(USER).files).toEqual([`~${BOB}/../anna/x`, '~zed/../../etc'])
  })

  it('answers an empty list when the server refuses', async () => {
    await signIn()
    sim.configure({ requestFaults: [{ request: 'fileSubList', errorText: 'Not available' }] })
    expect(await getSharedFolders()).toEqual([])
  })
})

describe('documents from templates and saved attachments', () => {
  it("writes the skin's template into the storage, and names a missing template", async () => {
    await signIn()
    sim.putSkinFile('tervalo', 'documenttemplate_text.docx', new Uint8Array([80, 75, 3, 4]))

    await createDocumentFromTemplate('documenttemplate_text.docx', '/Budget.docx')
    await expect(createDocumentFromTemplate('documenttemplate_none.docx', '/x.docx')).rejects.toThrow(
      'Template not found: documenttemplate_none.docx',
    )

    expect(requests().slice(0, 2)).toEqual([
      '<skinFileRead fileName="documenttemplate_text.docx" type="binary" skinName="tervalo"/>',
      '<fileWrite fileName="/Budget.docx" type="binary" position="new"><base64>UEsDBA==</base64></fileWrite>',
    ])
    expect(Object.keys(sim.storage(USER)?.files ?? {})).toEqual(['Budget.docx'])
  })

  it('stores the bytes of a fetched part, and fails with the HTTP status when the fetch fails', async () => {
    const client = await signIn()
    sim.putFile(USER, 'Inbox parts/photo.jpg', new Uint8Array([255, 216, 255, 0]))
    const source = `${sim.url}/Session/${client.getSessionId()}/DOWNLOAD/Inbox%20parts/photo.jpg`

    await saveAttachmentToFiles(source, 'Saved photo.jpg')
    await expect(saveAttachmentToFiles(`${sim.url}/Session/${client.getSessionId()}/DOWNLOAD/none.jpg`, '/x.jpg')).rejects.toThrow(
      'Failed to fetch attachment: 404',
    )

    expect(requests()).toEqual(['<fileWrite fileName="/Saved photo.jpg" type="binary" position="new"><base64>/9j/AA==</base64></fileWrite>'])
  })
})
