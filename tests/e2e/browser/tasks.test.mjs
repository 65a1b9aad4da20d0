// The tasks view in a browser against the simulated server: lists and tasks,
// filters, completing, editing, a participant who accepts in a second
// browser, the task's files folder, and a refused save that keeps the edit.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS } from './harness.mjs'

const sim = useSimulator()

const ANNA = 'anna@example.test'
const BOB = 'bob@example.test'
const pad = (n) => String(n).padStart(2, '0')
const dayText = (date) => `${date.getFullYear()}${pad(date.getMonth() + 1)}${pad(date.getDate())}`
const inDays = (days) => new Date(Date.now() + days * 86_400_000)

async function addUser(userName, tasks = []) {
  await sim.addUser({
    userName,
    password: 'pw',
    realName: userName.split('@')[0],
    mailboxes: { Tasks: { mailboxClass: 'IPF.Task', tasks }, Trash: [] },
  })
}

async function openTasks(userName, { viewport = { width: 1920, height: 1000 } } = {}) {
  const browser = await openBrowser({ viewport })
  await signIn(browser.page, sim, { userName, password: 'pw', route: '/tasks' })
  await browser.page.locator('[data-view=TasksView]').waitFor({ timeout: WAIT_MS })
  return browser.page
}

const storedTasks = async (userName, path = 'Tasks') =>
  (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(userName)}&path=${encodeURIComponent(path)}`)).tasks ?? []
const row = (page, summary) => page.locator(`[data-list=tasks] li[data-task="${summary}"]`)
const detail = (page) => page.locator('[data-component=TaskDetail]')

describe('the tasks view', () => {
  it('creates a list and tasks, filters them, completes one and edits another', async () => {
    await addUser(ANNA, [
      { uid: 'report@x', summary: 'Write report', priority: 1, due: dayText(inDays(-1)) + 'T120000' },
      { uid: 'filed@x', summary: 'File taxes', percentComplete: 100, status: 'COMPLETED', due: dayText(inDays(2)) + 'T120000' },
    ])
    const page = await openTasks(ANNA)
    await row(page, 'Write report').waitFor({ timeout: WAIT_MS })
    // Yesterday's task is overdue in its row and in the count.
    await row(page, 'Write report').getByText('Overdue').waitFor({ timeout: WAIT_MS })
    await page.locator('[data-field=stats]', { hasText: '1 Overdue' }).waitFor({ timeout: WAIT_MS })

    await page.getByRole('button', { name: 'New List' }).click()
    await page.getByLabel('List name').fill('Home')
    await page.getByLabel('List name').press('Enter')
    await page.locator('[data-folder=Home]').click()
    await page.getByText('No tasks').waitFor({ timeout: WAIT_MS })
    for (const summary of ['Paint fence', 'Fix bike']) {
      await page.getByLabel('Add a task...').fill(summary)
      await page.getByLabel('Add a task...').press('Enter')
      await row(page, summary).waitFor({ timeout: WAIT_MS })
    }
    assert.deepEqual((await storedTasks(ANNA, 'Home')).map((task) => [task.summary, task.priority]).sort(), [
      ['Fix bike', '5'],
      ['Paint fence', '5'],
    ])

    // Completing one: the row strikes through, the server holds 100 % and COMPLETED.
    await row(page, 'Paint fence').getByRole('checkbox').click()
    await eventually(async () => (await storedTasks(ANNA, 'Home')).find((task) => task.summary === 'Paint fence')?.status === 'COMPLETED', 'completed')
    const filters = [
      ['Active', ['Fix bike']],
      ['Completed', ['Paint fence']],
      ['All', ['Fix bike', 'Paint fence']],
    ]
    for (const [tab, shown] of filters) {
      await page.getByRole('tab', { name: tab }).click()
      await eventually(async () => {
        const names = await page.locator('[data-list=tasks] li[data-task]').evaluateAll((rows) => rows.map((r) => r.dataset.task).sort())
        return JSON.stringify(names) === JSON.stringify(shown)
      }, `the ${tab} tasks`)
    }

    await row(page, 'Fix bike').click()
    await detail(page).getByRole('button', { name: 'Edit' }).click()
    const editor = page.locator('[data-component=TaskEditor]')
    await editor.getByLabel('Subject').fill('Fix bike & <brakes>')
    await editor.getByLabel('Description').fill('Front brake squeaks')
    await editor.getByLabel('Priority').selectOption('high')
    await editor.getByLabel('Progress').selectOption('50')
    await editor.getByLabel('Due Date').fill(`${inDays(10).getFullYear()}-${pad(inDays(10).getMonth() + 1)}-${pad(inDays(10).getDate())}`)
    await editor.getByRole('button', { name: 'Save' }).click()
    await detail(page).locator('[data-field=status]', { hasText: 'In Progress' }).waitFor({ timeout: WAIT_MS })
    const saved = (await storedTasks(ANNA, 'Home')).find((task) => task.summary === 'Fix bike & <brakes>')
    assert.deepEqual([saved.priority, saved.percentComplete, saved.status, saved.description, saved.due], ['1', '50', 'IN-PROCESS', 'Front brake squeaks', dayText(inDays(10)) + 'T120000'])

    await page.getByRole('tab', { name: 'High Priority' }).click()
    await row(page, 'Fix bike & <brakes>').waitFor({ timeout: WAIT_MS })
    assert.equal(await row(page, 'Paint fence').count(), 0)
    await screenshot(page, 'tasks-detail-1920')

    await detail(page).getByRole('button', { name: 'Delete' }).click()
    await page.getByText('Select a task to view').waitFor({ timeout: WAIT_MS })
    await eventually(async () => (await storedTasks(ANNA, 'Home')).length === 1, 'the deleted task gone')
  })

  it('adds a participant who accepts in another browser, and keeps files in the task folder', async () => {
    await addUser(ANNA, [{ uid: 'launch@x', summary: 'Launch plan', due: dayText(inDays(5)) + 'T120000' }])
    await addUser(BOB)
    await sim.control('POST', '/__sim/storage', { user: ANNA, dirs: [] })
    const anna = await openTasks(ANNA, { viewport: { width: 1024, height: 768 } })
    await row(anna, 'Launch plan').click()
    await detail(anna).getByRole('button', { name: 'Edit' }).click()
    const editor = anna.locator('[data-component=TaskEditor]')
    // An address without "@" is refused in the field.
    await editor.getByRole('textbox', { name: 'Add participant email' }).fill('bob')
    await editor.getByRole('textbox', { name: 'Add participant email' }).press('Enter')
    await editor.getByRole('alert').waitFor({ timeout: WAIT_MS })
    assert.equal(await editor.locator('[data-participant]').count(), 0)
    await editor.getByRole('textbox', { name: 'Add participant email' }).fill(BOB)
    await editor.getByRole('textbox', { name: 'Add participant email' }).press('Enter')
    await editor.locator(`[data-participant="${BOB}"]`).waitFor({ timeout: WAIT_MS })
    await editor.locator('input[type=file]').setInputFiles({ name: 'brief.txt', mimeType: 'text/plain', buffer: Buffer.from('the brief') })
    await editor.locator('[data-file="brief.txt"]').waitFor({ timeout: WAIT_MS })
    await screenshot(anna, 'tasks-editor-1024')
    await editor.getByRole('button', { name: 'Save' }).click()
    await detail(anna).locator(`[data-participant="${BOB}"]`, { hasText: 'No Response' }).waitFor({ timeout: WAIT_MS })
    await detail(anna).locator('[data-file="brief.txt"]').waitFor({ timeout: WAIT_MS })
    // A task's file opens as the files view opens one: fetched and shown from the page's own copy.
    const [shown] = await Promise.all([anna.waitForEvent('popup'), detail(anna).locator('[data-file="brief.txt"]').click()])
    await shown.waitForLoadState()
    assert.match(shown.url(), /^blob:/)
    assert.equal((await shown.evaluate(() => document.body.innerText)).trim(), 'the brief')
    await shown.close()

    const [task] = await storedTasks(ANNA)
    assert.equal(task.organizer, ANNA)
    assert.match(task.description, /\[taskfiles:~anna@example\.test\/Task Attachments\/Launch plan\|rw\]/)
    const storage = await sim.control('GET', `/__sim/storage?user=${encodeURIComponent(ANNA)}`)
    assert.ok(Object.keys(storage.files).some((path) => path.endsWith('Task Attachments/Launch plan/brief.txt')), JSON.stringify(Object.keys(storage.files)))

    // Bob is offered the request and accepts it; it lands in his list.
    const bob = await openTasks(BOB)
    const invitation = bob.locator('[data-component=TaskNotificationPopup]')
    await invitation.getByText('Task Invitation').waitFor({ timeout: WAIT_MS })
    await invitation.getByText('Launch plan').waitFor({ timeout: WAIT_MS })
    await screenshot(bob, 'tasks-invitation-1920')
    await invitation.getByRole('button', { name: 'Accept' }).click()
    await invitation.waitFor({ state: 'detached', timeout: WAIT_MS })
    await row(bob, 'Launch plan').waitFor({ timeout: WAIT_MS })
    const [bobsTask] = await storedTasks(BOB)
    assert.deepEqual(bobsTask.attendees.map((attendee) => [attendee.email, attendee.partstat]), [[BOB, 'ACCEPTED']])

    // Anna is told and files his answer; the participants list shows it.
    const status = anna.locator('[data-component=TaskNotificationPopup]')
    await status.getByText('Task Status Update').waitFor({ timeout: WAIT_MS })
    await status.getByRole('button', { name: 'OK' }).click()
    await status.waitFor({ state: 'detached', timeout: WAIT_MS })
    await eventually(async () => (await storedTasks(ANNA))[0].attendees[0]?.partstat === 'ACCEPTED', 'the answer filed')
    // The open task is read again after the answer is filed.
    await detail(anna).locator(`[data-participant="${BOB}"]`, { hasText: 'Accepted' }).waitFor({ timeout: WAIT_MS })
  })

  it("shows the answer given to another organizer's task, offers the two others and changes it", async () => {
    await addUser(ANNA, [{ uid: 'assigned@x', summary: 'Review budget', organizer: BOB, attendees: [{ email: ANNA, partstat: 'ACCEPTED' }] }])
    const page = await openTasks(ANNA)
    await row(page, 'Review budget').click()
    const panel = detail(page).locator('[data-panel=respond]')
    const offered = async () => (await panel.getByRole('button').allTextContents()).map((text) => text.trim())
    await panel.locator('strong', { hasText: 'Accepted' }).waitFor({ timeout: WAIT_MS })
    assert.deepEqual(await offered(), ['Tentative', 'Decline'])
    await panel.getByRole('button', { name: 'Tentative' }).click()
    await eventually(async () => (await storedTasks(ANNA))[0]?.attendees[0]?.partstat === 'TENTATIVE', 'the answer stored')
    await panel.locator('strong', { hasText: 'Tentative' }).waitFor({ timeout: WAIT_MS })
    assert.deepEqual(await offered(), ['Accept', 'Decline'])
    await screenshot(page, 'tasks-own-answer-1920')
  })

  it('keeps the edit when the server refuses the save, and saves it on the retry', async () => {
    await addUser(ANNA, [{ uid: 'memo@x', summary: 'Memo' }])
    const page = await openTasks(ANNA)
    await row(page, 'Memo').click()
    await detail(page).getByRole('button', { name: 'Edit' }).click()
    const editor = page.locator('[data-component=TaskEditor]')
    await editor.getByLabel('Description').fill('Text I typed')
    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'calendarPublish', errorText: 'Task list is read-only' }] })
    const alerts = []
    page.on('dialog', (dialog) => {
      alerts.push(dialog.message())
      void dialog.accept()
    })
    await editor.getByRole('button', { name: 'Save' }).click()
    await editor.locator('[data-notice=save-failed]', { hasText: 'Task list is read-only' }).waitFor({ timeout: WAIT_MS })
    assert.match(alerts.join('\n'), /Task list is read-only/)
    assert.equal(await editor.getByLabel('Description').inputValue(), 'Text I typed')
    assert.equal((await storedTasks(ANNA))[0].description, '')

    await editor.getByRole('button', { name: 'Save' }).click()
    await detail(page).locator('[data-field=description]', { hasText: 'Text I typed' }).waitFor({ timeout: WAIT_MS })
    assert.equal((await storedTasks(ANNA))[0].description, 'Text I typed')
  })
})
