// The rules the task list and editor derive from a task, with the real engine
// for the status a progress gives.
import { beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../../testing/engine'
import type { TaskItem } from '../../core/engine/calendar'
import { readTaskFilesMarker, taskDescriptionWithoutMarkers, taskFolderName, withTaskFilesMarker } from './taskFiles'
import { editorDate, filterTasks, isOverdueAt, isOverdueToday, participantAddressProblem, taskStats, withStatusFromProgress } from './taskRules'

beforeAll(installRealEngine)

const task = (fields: Partial<TaskItem>): TaskItem => ({
  uid: 'u',
  itemUID: '1',
  summary: 'Task',
  description: '',
  priority: 5,
  percentComplete: 0,
  status: 'NEEDS-ACTION',
  dtStart: '',
  due: '',
  categories: [],
  sequence: 0,
  mailbox: 'Tasks',
  attendees: [],
  userIsOrganizer: true,
  hasAttendees: false,
  ...fields,
})

describe('the status a save gives', () => {
  it.each([
    [0, 'NEEDS-ACTION', 'NEEDS-ACTION'],
    [50, 'NEEDS-ACTION', 'IN-PROCESS'],
    [100, 'IN-PROCESS', 'COMPLETED'],
    // Toggling a completed task back to 0 makes it not started again.
    [0, 'COMPLETED', 'NEEDS-ACTION'],
  ])('progress %i on a %s task gives %s', (percentComplete, status, expected) => {
    expect(withStatusFromProgress(task({ percentComplete, status })).status).toBe(expected)
  })
})

describe('overdue', () => {
  // Due today at noon: the row marks it all day, the count only once noon has passed.
  const dueToday = task({ due: '20261215T120000' })
  it.each([
    ['10:00', new Date(2026, 11, 15, 10), true, false],
    ['13:00', new Date(2026, 11, 15, 13), true, true],
    ['the day before', new Date(2026, 11, 14, 13), false, false],
  ])('at %s the row says %s and the count says %s', (_when, now, row, counted) => {
    expect([isOverdueToday(dueToday, now), isOverdueAt(dueToday, now)]).toEqual([row, counted])
  })

  it('never marks a completed task or one without due date', () => {
    const now = new Date(2027, 0, 1)
    const tasks = [task({ due: '20261201T120000', status: 'COMPLETED' }), task({ due: '' }), task({ due: '20261201T120000' })]
    expect(taskStats(tasks, now)).toEqual({ total: 3, completed: 1, overdue: 1 })
  })
})

it('filters by kind and then by search text in title or description, ignoring case', () => {
  const tasks = [
    task({ itemUID: 'a', summary: 'Call Lea', priority: 1 }),
    task({ itemUID: 'b', summary: 'Pay rent', status: 'COMPLETED', percentComplete: 100, description: 'to LEA' }),
    task({ itemUID: 'c', summary: 'Old', status: 'CANCELLED', priority: 3 }),
    task({ itemUID: 'd', summary: 'Shop', priority: 4 }),
  ]
  const ids = (list: TaskItem[]) => list.map((entry) => entry.itemUID)
  expect(ids(filterTasks(tasks, 'active', ''))).toEqual(['a', 'd'])
  expect(ids(filterTasks(tasks, 'completed', ''))).toEqual(['b'])
  expect(ids(filterTasks(tasks, 'high-priority', ''))).toEqual(['a', 'c'])
  expect(ids(filterTasks(tasks, 'all', 'lea'))).toEqual(['a', 'b'])
})

it.each([
  ['bob@example.test', null],
  ['  bob@example.test ', null],
  ['', 'empty'],
  ['bob', 'invalid'],
  ['@example.test', 'invalid'],
  ['bob@', 'invalid'],
  ['bob@example.test\r\nBcc: eve@example.test', 'invalid'],
  ['bob@example.test\n', 'invalid'],
  ['bob smith@example.test', 'invalid'],
  ['a@b@c', 'invalid'],
])('the participant address %j is %s', (address, problem) => {
  expect(participantAddressProblem(address)).toBe(problem)
})

it('stores a chosen day at noon and nothing for an empty field', () => {
  expect([editorDate('2026-12-20'), editorDate('')]).toEqual(['20261220T120000', ''])
})

describe('the task files folder', () => {
  it.each([
    ['Plan: a/b "c" <d>|e?*', 'Task Attachments/Plan_ a_b _c_ _d__e__'],
    ['..', 'Task Attachments/Untitled Task'],
    ['  ', 'Task Attachments/Untitled Task'],
    ['Line\u0001one', 'Task Attachments/Lineone'],
  ])('is named after %j', (summary, folder) => {
    expect(taskFolderName(summary)).toBe(folder)
  })

  it('keeps one marker and link in the description, however often it is saved', () => {
    const once = withTaskFilesMarker('Bring slides', '~anna/Task Attachments/Plan', true, 'https://mail.example')
    const twice = withTaskFilesMarker(once, '~anna/Task Attachments/Plan', false, 'https://mail.example')
    expect(twice).toBe(
      'Bring slides\n\n📎 Task files: https://mail.example/filebrowser.tvlq?subDir=~anna%2FTask%20Attachments%2FPlan\n[taskfiles:~anna/Task Attachments/Plan|r]',
    )
    expect(readTaskFilesMarker(twice)).toEqual({ folder: '~anna/Task Attachments/Plan', writable: false })
    expect(taskDescriptionWithoutMarkers(twice)).toBe('Bring slides')
  })
})
