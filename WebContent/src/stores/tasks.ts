// The store "tasks": the task lists, the tasks of the selected one with the
// filter and search, the selected task, and the task requests found in the
// INBOX. Every change that the server refuses raises with the server's text,
// so the view can say why and keep what the user is editing.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import {
  createTaskFolder,
  forgetTaskSessions,
  listTaskFolders,
  openTaskCalendar,
  removeMailbox,
  renameMailbox,
  type TaskFolder,
} from '../services/groupware'
import {
  createInboxWatch,
  offeredRequest,
  removeInboxMessages,
  respondToTaskRequest,
  type OfferedRequest,
  type Partstat,
} from '../services/groupware/calendar'
import {
  cancelTask,
  filterTasks,
  loadTaskList,
  NEW_TASK_PRIORITY,
  publishTask,
  readTaskDetails,
  reportTaskProgress,
  taskStats as countTasks,
  withStatusFromProgress,
  type TaskFilter,
  type TaskItem,
} from '../services/groupware/tasks'
import { getFolderHandle } from '../services/mail/list'
import { PREF_DEFAULTS, prefText } from '../services/core/prefs'
import { registerReset } from '../services/core/resetRegistry'
import { getTARNELClient } from '../services/core/tarnel'
import { createClientBinding } from '../services/core/tarnel/clientBinding'
import { onMailboxChange } from '../services/groupware/mailboxChanges'

export interface ListedTask extends TaskItem {
  /** The whole stored task was read (description, participants, organizer). */
  detailsLoaded: boolean
}

/** A task request found in the INBOX, with what the task pop-up shows of it. */
export interface TaskNotification extends OfferedRequest {
  due?: string
  priority?: number
  percentComplete?: number
  status?: string
}

const tasksBox = () => prefText('TasksBox') || PREF_DEFAULTS.TasksBox!

export const useTasksStore = defineStore('tasks', () => {
  const tasks = ref<ListedTask[]>([])
  const folders = ref<TaskFolder[]>([])
  const selectedFolder = ref<string | null>(null)
  const selectedTask = ref<ListedTask | null>(null)
  const searchQuery = ref('')
  const filter = ref<TaskFilter>('all')
  const loading = ref(false)
  const taskNotifications = ref<TaskNotification[]>([])
  const dismissedNotificationUids = ref<Set<string>>(new Set())
  // The clock the overdue count reads; moved on by the view so the count follows the day.
  const now = ref(new Date())

  const filteredTasks = computed(() => filterTasks(tasks.value, filter.value, searchQuery.value))
  const taskStats = computed(() => countTasks(tasks.value, now.value))

  function replaceListed(task: ListedTask): void {
    tasks.value = tasks.value.map((entry) => (entry.itemUID === task.itemUID ? task : entry))
    if (selectedTask.value?.itemUID === task.itemUID) selectedTask.value = task
  }

  async function loadFolders(): Promise<void> {
    try {
      folders.value = await listTaskFolders()
      if (selectedFolder.value === null && folders.value.length) await selectFolder(folders.value[0]!.path)
    } catch {
      // the lists stay as they were; the next mount tries again
    }
    inboxWatch.start()
  }

  // Changes of the selected list, and the server's calendar reports, load the list again.
  const binding = createClientBinding((client) => [
    ...onMailboxChange(client, (mailbox) => {
      if (mailbox === selectedFolder.value) void loadTasks()
    }),
    client.onAsync('calendarReport', () => {
      if (selectedFolder.value) void loadTasks()
    }),
  ])

  /**
   * A silent login after a lost session: hears the new session instead of the old one, keeps
   * what is shown, and loads again what may have changed while no session was heard.
   */
  function rebind(): void {
    if (binding.rebind()) {
      // The task sessions belonged to the old server session.
      forgetTaskSessions()
      if (selectedFolder.value) void loadTasks()
    }
    inboxWatch.start()
  }

  async function loadTasks(folder?: string): Promise<void> {
    const list = folder ?? selectedFolder.value
    if (!list) return
    binding.bind()
    loading.value = true
    try {
      const loaded = await loadTaskList(list)
      if (list !== selectedFolder.value) return
      tasks.value = loaded.map((task) => ({ ...task, detailsLoaded: false }))
      const selected = selectedTask.value
      if (selected) {
        const again = tasks.value.find((task) => task.itemUID === selected.itemUID)
        if (again) await selectTask(again)
        else selectedTask.value = null
      }
    } catch {
      // the list keeps what it showed
    } finally {
      loading.value = false
    }
  }

  async function selectFolder(path: string): Promise<void> {
    selectedFolder.value = path
    selectedTask.value = null
    tasks.value = []
    await loadTasks(path)
  }

  async function selectTask(task: ListedTask | null): Promise<void> {
    if (!task) {
      selectedTask.value = null
      return
    }
    let shown = task
    if (!task.detailsLoaded && task.itemUID) {
      try {
        const full = await readTaskDetails(task.mailbox || selectedFolder.value || tasksBox(), task.itemUID)
        if (full) {
          shown = {
            ...task,
            ...full,
            itemUID: task.itemUID,
            mailbox: task.mailbox,
            userIsOrganizer: task.userIsOrganizer,
            hasAttendees: full.attendees.length ? true : task.hasAttendees,
            detailsLoaded: true,
          }
          replaceListed(shown)
        }
      } catch {
        // the listing's fields are shown
      }
    }
    selectedTask.value = shown
  }

  /** Publishes a new task in the selected list; raises with the server's text. */
  async function createTask(summary: string): Promise<void> {
    const list = selectedFolder.value
    const title = summary.trim()
    if (!list || !title) return
    const task: TaskItem = {
      uid: Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 11) + '@tervalo',
      itemUID: '',
      summary: title,
      description: '',
      priority: NEW_TASK_PRIORITY,
      percentComplete: 0,
      status: 'NEEDS-ACTION',
      dtStart: '',
      due: '',
      categories: [],
      sequence: 0,
      mailbox: list,
      attendees: [],
      userIsOrganizer: true,
      hasAttendees: false,
    }
    await publishTask(list, task)
    await loadTasks()
    void reloadFolders()
  }

  /** The lists and their task counts again; a failed listing keeps the ones shown. */
  async function reloadFolders(): Promise<void> {
    folders.value = await listTaskFolders().catch(() => folders.value)
  }

  /** Saves a changed task; raises with the server's text and then changes nothing. */
  async function updateTask(changed: ListedTask): Promise<void> {
    const list = changed.mailbox || selectedFolder.value
    if (!list) return
    let task: ListedTask = { ...withStatusFromProgress(changed), detailsLoaded: changed.detailsLoaded }
    const hasParticipants = task.attendees.length > 0
    if (hasParticipants && !task.organizer) {
      const login = getTARNELClient().getUserName()
      task = { ...task, organizer: { contact: login, name: login.split('@')[0] }, userIsOrganizer: true }
    }
    task.hasAttendees = hasParticipants
    if (!task.userIsOrganizer && task.hasAttendees) await reportTaskProgress(list, task)
    else {
      const itemUID = await publishTask(list, task)
      if (!task.itemUID && itemUID) task.itemUID = itemUID
    }
    replaceListed({ ...task })
  }

  function toggleComplete(task: ListedTask): Promise<void> {
    return updateTask({ ...task, percentComplete: task.percentComplete >= 100 ? 0 : 100 })
  }

  async function deleteTask(itemUID: string): Promise<void> {
    const task = tasks.value.find((entry) => entry.itemUID === itemUID)
    const list = task?.mailbox || selectedFolder.value
    if (!list) return
    await cancelTask(list, itemUID)
    tasks.value = tasks.value.filter((entry) => entry.itemUID !== itemUID)
    if (selectedTask.value?.itemUID === itemUID) selectedTask.value = null
    void reloadFolders()
  }

  /** The user's answer to a task someone else organizes; raises with the server's text. */
  async function respondToTask(task: ListedTask, partstat: Partstat): Promise<void> {
    await respondToTaskRequest(task.mailbox || selectedFolder.value || tasksBox(), partstat, { taskData: task, sendReply: true })
    await loadTasks()
    const again = tasks.value.find((entry) => entry.itemUID === task.itemUID)
    if (again) await selectTask(again)
  }

  // ---- lists --------------------------------------------------------------------

  /** Creates a task list; raises with the server's text. */
  async function createFolder(name: string): Promise<void> {
    await createTaskFolder(name.trim())
    await reloadFolders()
  }

  async function renameFolder(path: string, newPath: string): Promise<boolean> {
    const done = await renameMailbox(path, newPath)
    if (done && selectedFolder.value === path) selectedFolder.value = newPath
    await reloadFolders()
    return done
  }

  async function deleteFolder(path: string): Promise<boolean> {
    const done = await removeMailbox(path)
    if (done && selectedFolder.value === path) {
      selectedFolder.value = null
      selectedTask.value = null
      tasks.value = []
    }
    await reloadFolders()
    return done
  }

  function setFilter(value: TaskFilter): void {
    filter.value = value
  }

  function setSearch(text: string): void {
    searchQuery.value = text
  }

  function tick(date = new Date()): void {
    now.value = date
  }

  // ---- task requests in the INBOX ---------------------------------------------

  const inboxWatch = createInboxWatch('INBOX-TSCAN-', 'vtodo', (result) => {
    if (taskNotifications.value.some((entry) => entry.iCalUid === result.iCalUid)) return
    const request = result.request
    taskNotifications.value = [
      ...taskNotifications.value,
      { ...offeredRequest(result), due: request.due, priority: request.priority, percentComplete: request.percentComplete, status: request.status },
    ]
  })

  /** Answers a task request or files a participant's status; raises with the server's text and keeps the request. */
  async function handleNotificationResponse(notification: TaskNotification, partstat: Partstat): Promise<void> {
    if (notification.forged) {
      dismissNotification(notification.iCalUid)
      return
    }
    const folder = await getFolderHandle('INBOX')
    const [messageUid, ...copies] = notification.allEmailUids.length ? notification.allEmailUids : [notification.emailUid]
    const list = tasksBox()
    if (notification.method === 'REPLY') {
      const calendar = await openTaskCalendar(list)
      await getTARNELClient().request('calendarUpdate', { calendar, sendReply: 'yes', folder, body: notification.iCalendarXml })
      if (messageUid) await removeInboxMessages(folder, [messageUid])
    } else {
      await respondToTaskRequest(list, partstat, {
        iCalendarXml: notification.iCalendarXml,
        inboxFolder: folder,
        inboxMessageUID: messageUid,
        sendReply: true,
      })
    }
    await removeInboxMessages(folder, copies)
    taskNotifications.value = taskNotifications.value.filter((entry) => entry.iCalUid !== notification.iCalUid)
    const dismissed = new Set(dismissedNotificationUids.value)
    dismissed.delete(notification.iCalUid)
    dismissedNotificationUids.value = dismissed
    inboxWatch.forget(notification.iCalUid)
    if (selectedFolder.value) await loadTasks()
  }

  function dismissNotification(iCalUid: string): void {
    taskNotifications.value = taskNotifications.value.filter((entry) => entry.iCalUid !== iCalUid)
    dismissedNotificationUids.value = new Set([...dismissedNotificationUids.value, iCalUid])
  }

  function $reset(): void {
    binding.release()
    inboxWatch.reset()
    forgetTaskSessions()
    tasks.value = []
    folders.value = []
    selectedFolder.value = null
    selectedTask.value = null
    searchQuery.value = ''
    filter.value = 'all'
    loading.value = false
    taskNotifications.value = []
    dismissedNotificationUids.value = new Set()
  }

  registerReset('tasksStore', $reset)

  return {
    tasks,
    folders,
    selectedFolder,
    selectedTask,
    searchQuery,
    filter,
    loading,
    taskNotifications,
    dismissedNotificationUids,
    now,
    filteredTasks,
    taskStats,
    loadFolders,
    loadTasks,
    rebind,
    selectFolder,
    selectTask,
    createTask,
    updateTask,
    toggleComplete,
    deleteTask,
    respondToTask,
    handleNotificationResponse,
    dismissNotification,
    createFolder,
    renameFolder,
    deleteFolder,
    setFilter,
    setSearch,
    tick,
    $reset,
  }
})
