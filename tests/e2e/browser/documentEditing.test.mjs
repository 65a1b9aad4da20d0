// Editing office documents in Chromium against the simulated server, its document bridge
// and the stand-in editor page on a port of its own: an attachment opened read-only and
// saved into the file storage, editing and saving it, Save As, a save the editor never
// confirms, closing with unsaved changes, minimising, and a message saved as a PDF.
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { beforeEach, describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS } from './harness.mjs'

const sim = useSimulator()
let browser
let editorUrl

beforeEach(async () => {
  editorUrl = (await sim.control('GET', '/__sim/documentEditor')).url
})

const PLAN = 'Plan: ship in March'
const MESSAGE = {
  from: 'Max Ray <max@example.test>',
  to: ['anna@example.test'],
  subject: 'Quarterly plan',
  date: '20260105T090000',
  mime:
    '<MIME type="multipart" subtype="mixed"><MIME type="text" subtype="plain" partID="1">The plan is attached.</MIME>' +
    '<MIME type="application" subtype="msword" partID="2" disposition="attachment" Disposition-filename="plan.docx" estimatedSize="2048"></MIME></MIME>',
  partContents: { 2: PLAN },
}

async function storedText(path) {
  return (await sim.control('GET', '/__sim/storage?user=anna')).files[path]
}

/** Signs anna in with editing configured at `route`; the page learns where the editor reaches the bridge. */
async function signInEditing({ viewport = { width: 1920, height: 900 }, clock = false, route = '/', mailboxes = {} } = {}) {
  browser = await openBrowser({ viewport })
  const { page } = browser
  await page.addInitScript((source) => {
    window.TERVALO_CONFIG = { wopiSourceUrl: source }
  }, editorUrl + '/wopi/files')
  if (clock) await page.clock.install()
  await sim.addUser({
    userName: 'anna',
    password: 'pw',
    realName: 'Anna Berg',
    mailboxes: { INBOX: [MESSAGE], ...mailboxes },
    prefs: { CollaboraUrl: editorUrl, WopiBridgeUrl: editorUrl, Tervalo: JSON.stringify({ markReadDelay: -1 }) },
  })
  await sim.control('POST', '/__sim/storage', { user: 'anna', dirs: ['private', 'Docs'] })
  await sim.control('POST', '/__sim/files', { user: 'anna', path: 'Docs/report.docx', base64: Buffer.from('Report text').toString('base64') })
  await signIn(page, sim, { userName: 'anna', password: 'pw', route })
  return page
}

async function openInbox(options = {}) {
  const page = await signInEditing(options)
  await page.locator('[data-message-row]', { hasText: 'Quarterly plan' }).click()
  await page.locator('[data-component=EmailViewer] [data-field=subject]', { hasText: 'Quarterly plan' }).waitFor({ timeout: WAIT_MS })
  return page
}

const editorWindow = (page, name) => page.getByRole('dialog', { name })
const editorText = (page, name) => page.frameLocator(`iframe[title="${name}"]`).getByLabel('Document text')
const status = (page, name) => editorWindow(page, name).getByRole('status')

async function waitForStatus(page, name, text) {
  await status(page, name).filter({ hasText: text }).waitFor({ timeout: WAIT_MS })
}

/** Opens the attachment read-only and saves it as Docs/<name>.docx, which the window then edits. */
async function saveAttachmentToDocs(page, name) {
  await page.locator('[data-attachment="plan.docx"]').getByRole('button', { name: 'Open in Collabora' }).click()
  const window = editorWindow(page, 'plan.docx')
  await waitForStatus(page, 'plan.docx', 'Editing')
  assert.equal(await editorText(page, 'plan.docx').inputValue(), PLAN)
  assert.equal(await editorText(page, 'plan.docx').isDisabled(), true)
  assert.equal(await window.getByRole('button', { name: 'Save', exact: true }).count(), 0)
  await window.getByRole('button', { name: 'Save to Files...' }).click()
  const chooser = page.getByRole('dialog', { name: 'Save Document As' })
  await chooser.locator('[data-folder="/Docs"]').click()
  await chooser.getByLabel('File name:').fill(name)
  await chooser.getByRole('button', { name: 'Save' }).click()
  await waitForStatus(page, `${name}.docx`, 'Editing')
  return editorWindow(page, `${name}.docx`)
}

describe('editing office documents', () => {
  it('opens an attachment read-only, saves it into the storage, edits it and saves the original, then saves it under another name', async () => {
    const page = await openInbox()
    const window = await saveAttachmentToDocs(page, 'plan')
    assert.equal(await storedText('Docs/plan.docx'), PLAN)
    assert.equal(await editorText(page, 'plan.docx').isDisabled(), false)
    await screenshot(page, 'document-editor-1920')

    await editorText(page, 'plan.docx').fill('Plan: ship in April')
    await window.getByRole('button', { name: 'Save', exact: true }).click()
    await waitForStatus(page, 'plan.docx', 'Saved!')
    assert.equal(await storedText('Docs/plan.docx'), 'Plan: ship in April')

    await window.getByRole('button', { name: 'Save As' }).click()
    const chooser = page.getByRole('dialog', { name: 'Save Document As' })
    await chooser.locator('[data-folder="/Docs"]').click()
    await chooser.getByLabel('File name:').fill('FINAL.DOCX')
    await chooser.getByRole('button', { name: 'Save' }).click()
    await waitForStatus(page, 'FINAL.DOCX', 'Editing')
    await editorText(page, 'FINAL.DOCX').fill('Final plan')
    await editorWindow(page, 'FINAL.DOCX').getByRole('button', { name: 'Save', exact: true }).click()
    await waitForStatus(page, 'FINAL.DOCX', 'Saved!')
    assert.deepEqual([await storedText('Docs/FINAL.DOCX'), await storedText('Docs/plan.docx')], ['Final plan', 'Plan: ship in April'])

    await editorWindow(page, 'FINAL.DOCX').getByRole('button', { name: 'Close' }).click()
    await editorWindow(page, 'FINAL.DOCX').waitFor({ state: 'detached' })
    // Closing removed the last temporary copy.
    const temporary = async () => Object.keys((await sim.control('GET', '/__sim/storage?user=anna')).files).filter((path) => path.startsWith('private/'))
    await eventually(async () => (await temporary()).length === 0, 'the temporary copies to go')
  })

  it('reports a save the editor never confirms as failed and leaves the original as it was', async () => {
    const page = await openInbox({ clock: true })
    const window = await saveAttachmentToDocs(page, 'plan')
    await sim.control('POST', '/__sim/documentEditor', { confirmSaves: false })

    await editorText(page, 'plan.docx').fill('Never confirmed')
    await window.getByRole('button', { name: 'Save', exact: true }).click()
    await waitForStatus(page, 'plan.docx', 'Saving...')
    // The stand-in stored its copy but said nothing: the page gives up after 15 seconds.
    await eventually(async () => {
      const files = (await sim.control('GET', '/__sim/storage?user=anna')).files
      return Object.entries(files).some(([path, text]) => path.startsWith('private/') && text === 'Never confirmed')
    }, "the editor's own copy")
    await page.clock.fastForward(15000)
    await waitForStatus(page, 'plan.docx', 'Save failed!')
    assert.equal(await storedText('Docs/plan.docx'), PLAN)
    await screenshot(page, 'document-editor-save-failed')
  })

  it('asks before closing a document with unsaved changes, and keeps minimised windows in the tab bar', async () => {
    const page = await openInbox({ viewport: { width: 1024, height: 768 } })
    const window = await saveAttachmentToDocs(page, 'plan')
    await editorText(page, 'plan.docx').fill('Typed but not saved')
    await screenshot(page, 'document-editor-1024')

    await window.getByRole('button', { name: 'Minimize' }).click()
    const tab = page.locator('[data-minimized-tabs]').getByRole('button', { name: 'plan.docx', exact: true })
    await tab.waitFor()
    assert.equal(await window.isVisible(), false)
    await screenshot(page, 'document-editor-minimised-1024')
    await tab.click()
    await window.waitFor()

    const questions = []
    page.once('dialog', (dialog) => {
      questions.push(dialog.message())
      void dialog.dismiss()
    })
    await window.getByRole('button', { name: 'Close' }).click()
    await eventually(() => questions.length === 1, 'the question')
    assert.match(questions[0], /Unsaved changes in plan\.docx will be lost/)
    assert.equal(await editorText(page, 'plan.docx').inputValue(), 'Typed but not saved')

    page.once('dialog', (dialog) => void dialog.accept())
    // Keys typed into the editor stay in its frame; Escape is the page's once it has the focus.
    await window.locator('[data-editor-name]').click()
    await page.keyboard.press('Escape')
    await window.waitFor({ state: 'detached', timeout: WAIT_MS })
    assert.equal(await storedText('Docs/plan.docx'), PLAN)
  })

  it('edits an office document of the files view in place, from a double click and from its menu', async () => {
    const page = await signInEditing({ route: '/files' })
    await page.locator('[data-view=FilesView]').waitFor()
    await page.locator('[data-file-items] [data-item="/Docs"]').dblclick()
    const report = page.locator('[data-file-items] [data-item="/Docs/report.docx"]')
    await report.dblclick()
    await waitForStatus(page, 'report.docx', 'Editing')
    assert.equal(await editorText(page, 'report.docx').inputValue(), 'Report text')
    await editorText(page, 'report.docx').fill('Report text, revised')
    await editorWindow(page, 'report.docx').getByRole('button', { name: 'Save', exact: true }).click()
    await waitForStatus(page, 'report.docx', 'Saved!')
    assert.equal(await storedText('Docs/report.docx'), 'Report text, revised')
    await screenshot(page, 'document-editor-files-1920')
    await editorWindow(page, 'report.docx').getByRole('button', { name: 'Close' }).click()
    await editorWindow(page, 'report.docx').waitFor({ state: 'detached' })

    await report.click({ button: 'right' })
    await page.locator('[data-menu=file] [data-action=edit]').click()
    await waitForStatus(page, 'report.docx', 'Editing')
    assert.equal(await editorText(page, 'report.docx').inputValue(), 'Report text, revised')
  })

  it("opens a task's office document in the editor: for editing where the task's folder may be written, else read-only", async () => {
    const folder = (name) => `Task Attachments/${name}`
    const task = (uid, summary, marker, organizer) => ({ uid, summary, description: `Details\n[taskfiles:~anna/${marker}]`, organizer })
    const page = await signInEditing({
      route: '/tasks',
      mailboxes: {
        Tasks: {
          mailboxClass: 'IPF.Task',
          tasks: [task('own@x', 'Own plan', `${folder('Own plan')}|rw`), task('given@x', 'Given review', `${folder('Given review')}|r`, 'bob@example.test')],
        },
      },
    })
    for (const [name, text] of [
      ['Own plan', 'Own text'],
      ['Given review', 'Given text'],
    ]) {
      await sim.control('POST', '/__sim/files', { user: 'anna', path: `${folder(name)}/${name}.docx`, base64: Buffer.from(text).toString('base64') })
    }
    const detail = page.locator('[data-component=TaskDetail]')

    await page.locator('[data-list=tasks] li[data-task="Own plan"]').click()
    await detail.locator('[data-file="Own plan.docx"]').click()
    await waitForStatus(page, 'Own plan.docx', 'Editing')
    assert.equal(await editorText(page, 'Own plan.docx').inputValue(), 'Own text')
    await editorText(page, 'Own plan.docx').fill('Own text, revised')
    await editorWindow(page, 'Own plan.docx').getByRole('button', { name: 'Save', exact: true }).click()
    await waitForStatus(page, 'Own plan.docx', 'Saved!')
    assert.equal(await storedText(`${folder('Own plan')}/Own plan.docx`), 'Own text, revised', 'saved back into the task folder')
    await screenshot(page, 'document-editor-task-1920')
    await editorWindow(page, 'Own plan.docx').getByRole('button', { name: 'Close' }).click()
    await editorWindow(page, 'Own plan.docx').waitFor({ state: 'detached' })

    await page.locator('[data-list=tasks] li[data-task="Given review"]').click()
    await detail.getByText('File upload not allowed by organizer').waitFor({ timeout: WAIT_MS })
    await detail.locator('[data-file="Given review.docx"]').click()
    await waitForStatus(page, 'Given review.docx', 'Editing')
    assert.equal(await editorText(page, 'Given review.docx').inputValue(), 'Given text')
    assert.equal(await editorText(page, 'Given review.docx').isDisabled(), true)
    assert.equal(await editorWindow(page, 'Given review.docx').getByRole('button', { name: 'Save', exact: true }).count(), 0)
  })

  it('makes a new document from the server template through the create menu and opens it', async () => {
    await sim.control('POST', '/__sim/skinFiles', { skin: 'tervalo', name: 'documenttemplate_text.docx', base64: Buffer.from('Template body').toString('base64') })
    const page = await signInEditing()
    await page.locator('[data-action=create]').click()
    await page.getByRole('menuitem', { name: 'New Document' }).click()
    const dialog = page.getByRole('dialog', { name: 'New Document' })
    await dialog.getByRole('textbox').fill('Minutes')
    assert.match(await dialog.textContent(), /\.docx will be added automatically/)
    await dialog.getByRole('button', { name: 'Create' }).click()
    await waitForStatus(page, 'Minutes.docx', 'Editing')
    assert.equal(await editorText(page, 'Minutes.docx').inputValue(), 'Template body')
    assert.equal(await storedText('Minutes.docx'), 'Template body')
    assert.equal(await dialog.count(), 0)
  })

  it('saves the shown message as a PDF through the bridge', async () => {
    const page = await openInbox()
    const viewer = page.locator('[data-component=EmailViewer]')
    const [download] = await Promise.all([page.waitForEvent('download'), viewer.getByRole('button', { name: 'Save as PDF' }).click()])
    assert.equal(download.suggestedFilename(), 'Quarterly plan.pdf')
    const pdf = await readFile(await download.path(), 'latin1')
    assert.match(pdf, /^%PDF-1\.4/)
    assert.match(pdf, /\(Quarterly plan\) Tj/)
  })
})
