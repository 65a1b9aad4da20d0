// Document editing against the simulated server and its document bridge. The
// editor's frame is played by the test: it posts the editor's messages from a
// window object of its own and records what the page posts to it.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { updateCachedPref } from '../../core/prefs'
import {
  buildEditorUrls,
  closeSession,
  collaboraError,
  editorSessions,
  endDocumentEditing,
  initCollabora,
  isCollaboraAvailable,
  isOfficeDocument,
  openAttachmentInCollabora,
  openDocumentInCollabora,
  saveSession,
  saveSessionAs,
  setCollaboraCredentials,
} from '.'
import { checkBridgeUrl } from './editorConfig'
import { folderRequest, frameLoaded, saveAsTarget } from './editorSessions'

const { sim, signIn, requests } = useSignedInSimulator()
const EDITOR = 'https://office.example.test'

afterEach(async () => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  await endDocumentEditing()
})

/** Signs in with editing configured and the bridge registered, as a login and the layout's mount do. */
async function editingOn(): Promise<void> {
  await signIn({ password: 'pw' })
  sim.configureStorage(USER, { dirs: ['private', 'Docs'] })
  updateCachedPref('CollaboraUrl', EDITOR + '/')
  updateCachedPref('WopiBridgeUrl', sim.editorUrl + '/')
  window.TERVALO_CONFIG = { wopiSourceUrl: 'http://wopi.test/wopi/files' }
  setCollaboraCredentials(USER, 'pw')
  await initCollabora()
}

/** The editor's side of a session's frame. */
function playEditor(sessionId: string) {
  const posted: unknown[] = []
  const frame = { postMessage: (data: unknown) => posted.push(JSON.parse(String(data))) } as unknown as Window
  frameLoaded(sessionId, frame)
  const say = (MessageId: string, Values: Record<string, unknown>, { origin = EDITOR, source = frame as unknown } = {}) =>
    window.dispatchEvent(new MessageEvent('message', { data: JSON.stringify({ MessageId, Values }), origin, source: source as Window }))
  return { posted, say, frame }
}

async function until(condition: () => boolean): Promise<void> {
  await vi.waitFor(() => expect(condition()).toBe(true), { timeout: 15000 })
}

function tempFiles(): string[] {
  return Object.keys(sim.storage(USER)!.files).filter((path) => path.startsWith('private/$CollaboraTemp/'))
}

describe('turning editing on', () => {
  it('registers once with the bridge, drops the credentials and puts the token into the editor page address', async () => {
    await editingOn()
    await initCollabora()

    expect(isCollaboraAvailable()).toBe(true)
    expect(sim.documentEditor().registrations).toEqual([{ username: USER }])
    const { wopiSrc, editorUrl } = buildEditorUrls('private/$CollaboraTemp/1_a b.docx', true)
    expect(wopiSrc).toBe('http://wopi.test/wopi/files/private%2F%24CollaboraTemp%2F1_a%20b.docx')
    const page = new URL(editorUrl)
    expect(page.origin + page.pathname).toBe(EDITOR + '/browser/dist/cool.html')
    expect([...page.searchParams.keys()]).toEqual(['WOPISrc', 'access_token', 'permission', 'lang'])
    expect(page.searchParams.get('WOPISrc')).toBe(wopiSrc)
    expect(page.searchParams.get('access_token')).toMatch(/^[0-9a-f]{32}$/)
    expect(page.searchParams.get('permission')).toBe('readonly')
  })

  it.each([
    ['a wrong password', 'nope', () => sim.editorUrl, /^HTTP 401: /],
    ['a bridge reached over plain http across the network', 'pw', () => 'http://bridge.example.test', /not reached over https/],
  ])('stays off for the whole login after %s', async (_case, password, bridge, error) => {
    await signIn()
    updateCachedPref('CollaboraUrl', EDITOR)
    updateCachedPref('WopiBridgeUrl', bridge())
    setCollaboraCredentials(USER, password)
    await initCollabora()
    // The layout mounts again with every view: without credentials it must not turn editing on.
    await initCollabora()

    expect(isCollaboraAvailable()).toBe(false)
    expect(collaboraError()).toMatch(error)
    expect(requests().filter((request) => request.startsWith('<retrieveURL')).length).toBe(password === 'nope' ? 1 : 0)
  })

  it.each([
    ['https://bridge.example.test', null],
    ['http://127.0.0.1:8080', null],
    ['http://localhost:9000/bridge', null],
    ['http://[::1]:8080', null],
    ['http://10.0.0.5:8080', 'Refused'],
    ['ftp://bridge.example.test', 'Refused'],
    ['bridge', 'Invalid'],
  ])('sends credentials to %s only when safe', (url, refusal) => {
    const answer = checkBridgeUrl(url)
    if (refusal === null) expect(answer).toBeNull()
    else expect(answer).toMatch(new RegExp('^' + refusal))
  })

  it('accepts office names only while an editor server is named', async () => {
    await editingOn()
    expect(['a.DOCX', 'b.odt', 'c.csv', 'd.potx', 'e.txt', 'docx'].map(isOfficeDocument)).toEqual([true, true, true, true, false, false])
    updateCachedPref('CollaboraUrl', '')
    await initCollabora()
    expect([isCollaboraAvailable(), isOfficeDocument('a.docx')]).toEqual([false, false])
  })
})

describe('editing a stored document', () => {
  it('refuses a file that is not an office document before anything is copied', async () => {
    await editingOn()
    sim.clearLog()
    await expect(openDocumentInCollabora('/Docs/notes.txt')).rejects.toThrow('Not a supported Office document')
    expect(requests()).toEqual([])
  })

  it('opens a temporary copy, and Save copies it over the original only once the editor confirmed', async () => {
    await editingOn()
    sim.putFile(USER, 'Docs/report.docx', 'version 1')
    const id = await openDocumentInCollabora('/Docs/report.docx')
    const session = editorSessions.get(id)!
    const [temp] = tempFiles()
    expect(temp).toMatch(/^private\/\$CollaboraTemp\/\d+_report\.docx$/)
    expect(session.wopiData).toMatchObject({ originalFilePath: 'Docs/report.docx', targetDirectory: '/Docs', tempFilePath: temp, readOnly: false })
    const editor = playEditor(id)
    expect(editor.posted).toEqual([{ MessageId: 'Host_PostmessageReady' }])
    editor.say('App_LoadingStatus', { Status: 'Document_Loaded' })
    expect(session.status).toBe('Editing')

    // The editor stores its copy, then confirms.
    sim.putFile(USER, temp!, 'version 2')
    const saved = saveSession(id)
    expect(editor.posted.at(-1)).toEqual({ MessageId: 'Action_Save', Values: { DontTerminateEdit: true, DontSaveIfUnmodified: false, Notify: true } })
    // Messages of another origin or another window do not stand for the editor.
    editor.say('Action_Save_Resp', { success: true }, { origin: 'https://evil.example.test' })
    editor.say('Action_Save_Resp', { success: true }, { source: window })
    expect(session.status).toBe('Saving...')
    editor.say('Action_Save_Resp', { success: true })
    await saved
    expect(session.status).toBe('Saved!')
    expect(sim.storage(USER)!.files['Docs/report.docx']).toBe('version 2')
  })

  it.each([
    ['the editor never answers', null],
    ['the editor answers that it failed', false],
  ])('reports "Save failed!" and leaves the original when %s', async (_case, success) => {
    await editingOn()
    sim.putFile(USER, 'Docs/report.docx', 'version 1')
    const id = await openDocumentInCollabora('/Docs/report.docx')
    const editor = playEditor(id)
    sim.putFile(USER, tempFiles()[0]!, 'half written')
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const saved = saveSession(id)
    if (success === null) await vi.advanceTimersByTimeAsync(15000)
    else {
      editor.say('Action_Save_Resp', { success })
      await vi.advanceTimersByTimeAsync(500)
    }
    await saved
    expect(editorSessions.get(id)!.status).toBe('Save failed!')
    expect(sim.storage(USER)!.files['Docs/report.docx']).toBe('version 1')
  })

  it('completes a save when the editor reports the document unmodified', async () => {
    await editingOn()
    sim.putFile(USER, 'Docs/report.docx', 'version 1')
    const id = await openDocumentInCollabora('/Docs/report.docx')
    const editor = playEditor(id)
    const saved = saveSession(id)
    editor.say('Doc_ModifiedStatus', { Modified: false })
    await saved
    expect(editorSessions.get(id)!.status).toBe('Saved!')
  })

  it('asks before closing a document with unsaved changes, and removes the temporary copy on close', async () => {
    await editingOn()
    sim.putFile(USER, 'Docs/report.docx', 'v')
    const id = await openDocumentInCollabora('/Docs/report.docx')
    const editor = playEditor(id)
    editor.say('Doc_ModifiedStatus', { Modified: true })
    const confirm = vi.fn().mockReturnValueOnce(false).mockReturnValueOnce(true)
    vi.stubGlobal('confirm', confirm)

    expect(await closeSession(id)).toBe(false)
    expect(editorSessions.has(id)).toBe(true)
    expect(await closeSession(id)).toBe(true)

    expect(confirm).toHaveBeenCalledTimes(2)
    expect(confirm.mock.calls[0]![0]).toContain('report.docx')
    expect(editorSessions.has(id)).toBe(false)
    await until(() => tempFiles().length === 0)
  })
})

describe('Save As and attachments', () => {
  it.each([
    ['/Docs/final', 'report.docx', 'Docs/final.docx'],
    ['/Docs/FINAL.DOCX', 'report.docx', 'Docs/FINAL.DOCX'],
    ['/notes', '.profile', 'notes'],
  ])('saves %s of %s as %s', (chosen, base, target) => {
    expect(saveAsTarget(chosen, base)).toBe(target)
  })

  it('opens an attachment read-only, and "Save to Files..." turns it into an editable document of its own', async () => {
    await editingOn()
    const mime =
      '<MIME type="multipart" subtype="mixed" partID="1"><MIME type="text" subtype="plain" partID="1.1">see attached</MIME>' +
      '<MIME type="application" subtype="msword" partID="2" disposition="attachment" fileName="plan.docx"/></MIME>'
    const [uid] = sim.addMessages(USER, 'INBOX', [{ subject: 'Plan', mime, partContents: { '2': 'attached plan' } }])
    const id = await openAttachmentInCollabora('INBOX', uid!, '2', 'plan.docx')
    const session = editorSessions.get(id)!
    expect(session.wopiData).toMatchObject({ isAttachment: true, readOnly: true, originalFilePath: '' })
    expect(new URL(session.wopiData.collaboraEditorUrl).searchParams.get('permission')).toBe('readonly')
    expect(sim.storage(USER)!.files[session.wopiData.tempFilePath]).toBe('attached plan')
    const editor = playEditor(id)

    const saving = saveSessionAs(id)
    await until(() => folderRequest.value !== null)
    expect(folderRequest.value!.fileName).toBe('plan.docx')
    folderRequest.value!.answer({ folder: '/Docs', filename: 'mine', fullPath: '/Docs/mine' })
    await saving

    // A read-only session is not asked to save: its copy is what the attachment holds.
    expect(editor.posted).toEqual([{ MessageId: 'Host_PostmessageReady' }])
    expect(session.status).toBe('Saved!')
    expect(session.wopiData).toMatchObject({
      fileName: 'mine.docx',
      originalFilePath: 'Docs/mine.docx',
      targetDirectory: '/Docs',
      isAttachment: false,
      readOnly: false,
    })
    expect(new URL(session.wopiData.collaboraEditorUrl).searchParams.get('permission')).toBe('edit')
    const files = sim.storage(USER)!.files
    expect(files['Docs/mine.docx']).toBe('attached plan')
    expect(files[session.wopiData.tempFilePath]).toBe('attached plan')
    await until(() => tempFiles().length === 1)
  })

  it('refuses an attachment the server does not serve', async () => {
    await editingOn()
    await expect(openAttachmentInCollabora('INBOX', 99, '2', 'gone.docx')).rejects.toThrow(/^Failed to fetch attachment: HTTP \d+$/)
  })
})
