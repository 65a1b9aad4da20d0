// The store "tasks" against the simulated server, with the real engine: what
// a save sends for an organizer and for a participant, what it keeps of the
// stored task, and that a refusal reaches the caller with the server's text.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { buildVTodoXml } from '../services/core/engine/calendar'
import { NEW_TASK_PRIORITY, type TaskItem } from '../services/groupware/tasks'
import { publishAsPeer, signInPeer } from '../testing/imPeer'
import { deliver, USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { until } from '../testing/simulator'
import { useTasksStore, type ListedTask } from './tasks'

const { sim, signIn, signInAgain, requests } = useSignedInSimulator()
const BOB = 'bob@example.test'

beforeEach(() => setActivePinia(createPinia()))

const sent = (name: string) => requests().filter((request) => request.startsWith('<' + name + ' ') || request.startsWith('<' + name + '>'))
const stored = () => sim.mailbox(USER, 'Tasks')?.tasks ?? []

async function signedInWith(tasks: Record<string, unknown>[]): Promise<ReturnType<typeof useTasksStore>> {
  sim.addUser({ userName: BOB, password: 'pw' })
  await signIn({ mailboxes: { Tasks: { mailboxClass: 'IPF.Task', tasks } } })
  const store = useTasksStore()
  await store.loadFolders()
  return store
}

const listed = (store: ReturnType<typeof useTasksStore>, summary: string): ListedTask => {
  const found = store.tasks.find((task) => task.summary === summary)
  if (!found) throw new Error(`${summary} is not listed`)
  return found
}

describe('saving a task', () => {
  it('searches the list once per session with completed tasks in a window around now', async () => {
    const store = await signedInWith([{ uid: 'a@x', summary: 'A' }])
    expect(store.tasks.map((task) => [task.summary, task.detailsLoaded])).toEqual([['A', false]])
    const [search] = sent('findTasks')
    expect(search).toMatch(/^<findTasks calendar="Tasks-TM-0" completed="yes" timeFrom="\d{8}T\d{6}" timeTill="\d{8}T\d{6}"\/>$/)
  })

  it('patches the stored task, so what the record does not carry survives an edit', async () => {
    const store = await signedInWith([{ uid: 'a@x', summary: 'A', extraXml: '<location>Room 4</location><x-tervalo-test>kept</x-tervalo-test>' }])
    await store.selectTask(listed(store, 'A'))
    await store.updateTask({ ...store.selectedTask!, summary: 'A & <b> "c"', percentComplete: 50 })
    const [task] = stored()
    expect([task!.summary, task!.percentComplete, task!.status]).toEqual(['A & <b> "c"', '50', 'IN-PROCESS'])
    expect(task!.xml).toContain('<location>Room 4</location>')
    expect(task!.xml).toContain('<x-tervalo-test>kept</x-tervalo-test>')
    expect(store.selectedTask?.status).toBe('IN-PROCESS')
  })

  it('makes the user the organizer of an own task that gets a participant, and sends the request', async () => {
    const store = await signedInWith([{ uid: 'a@x', summary: 'Plan' }])
    const task = listed(store, 'Plan')
    await store.updateTask({ ...task, attendees: [{ email: BOB, name: 'bob', role: 'REQ-PARTICIPANT', partstat: 'NEEDS-ACTION', rsvp: true }] })
    expect(stored()[0]!.organizer).toBe(USER)
    expect(sent('calendarPublish')[0]).not.toContain('sendRequests')
    expect(sim.mailbox(BOB, 'INBOX')?.messages.map((message) => message.subject)).toEqual(['Plan'])
    expect(store.selectedTask).toBeNull()
    expect(listed(store, 'Plan').userIsOrganizer).toBe(true)
  })

  it('sends a participant progress as an answer "in process", never as a publish', async () => {
    const store = await signedInWith([{ uid: 'b@x', summary: 'Review', organizer: BOB, attendees: [{ email: USER, partstat: 'ACCEPTED' }] }])
    const task = listed(store, 'Review')
    expect([task.userIsOrganizer, task.hasAttendees]).toEqual([false, true])
    await store.selectTask(task)
    await store.updateTask({ ...store.selectedTask!, percentComplete: 50 })
    expect(sent('calendarPublish')).toEqual([])
    expect(sent('calendarAccept')[0]).toMatch(/^<calendarAccept calendar="Tasks-TM-0" PARTSTAT="IN-PROCESS">/)
    const [task2] = stored()
    expect([task2!.percentComplete, task2!.attendees[0]!.partstat]).toEqual(['50', 'IN-PROCESS'])
  })

  it.each([
    ['a new task', (store: ReturnType<typeof useTasksStore>) => store.createTask('New one'), 'calendarPublish'],
    ['a change', (store: ReturnType<typeof useTasksStore>) => store.toggleComplete(listed(store, 'A')), 'calendarPublish'],
    ['a removal', (store: ReturnType<typeof useTasksStore>) => store.deleteTask(listed(store, 'A').itemUID), 'calendarCancel'],
  ])('raises the server text when it refuses %s, and leaves the list as it was', async (_what, act, request) => {
    const store = await signedInWith([{ uid: 'a@x', summary: 'A' }])
    sim.configure({ requestFaults: [{ request, errorText: 'Permission denied on Tasks' }] })
    await expect(act(store)).rejects.toThrow('Permission denied on Tasks')
    expect(store.tasks.map((task) => [task.summary, task.status])).toEqual([['A', 'NEEDS-ACTION']])
    expect(stored().map((task) => task.summary)).toEqual(['A'])
  })
})

describe('the task list after a silent login', () => {
  /** Another session of the user (a phone, a second window) stores a task in "Tasks". */
  async function anotherSessionPublishes(summary: string): Promise<void> {
    const task = { uid: summary + '@other', summary, priority: NEW_TASK_PRIORITY, percentComplete: 0, status: 'NEEDS-ACTION' } as TaskItem
    await publishAsPeer(await signInPeer(sim, USER), 'Tasks', buildVTodoXml(task))
  }

  it("hears the new session's changes of the selected list, not the old session's, and keeps the tasks shown", async () => {
    sim.addUser({ userName: BOB, password: 'pw' })
    const first = await signIn({ mailboxes: { Tasks: { mailboxClass: 'IPF.Task', tasks: [{ uid: 'a@x', summary: 'A' }] } } })
    const store = useTasksStore()
    await store.loadFolders()
    const second = await signInAgain()
    store.rebind()
    expect(store.tasks.map((task) => task.summary)).toEqual(['A'])
    await until(() => sent('findTasks').length > 0 && !store.loading)
    // The old session's task session name is not tried in the new one.
    expect(sent('calendarOpen')).toEqual(['<calendarOpen mailbox="Tasks" calendar="Tasks-TM-0" encrypted="false"/>'])

    await anotherSessionPublishes('B')
    deliver(first, '<mailboxModified mailbox="Tasks"/>')
    deliver(first, '<calendarReport/>')
    expect(store.loading).toBe(false)
    deliver(second, '<mailboxModified mailbox="Tasks"/>')
    await until(() => store.tasks.length === 2)
    expect(store.tasks.map((task) => task.summary).sort()).toEqual(['A', 'B'])
  })
})
