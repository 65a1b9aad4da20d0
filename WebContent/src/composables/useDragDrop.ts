// Dragging messages and contacts onto folders. One drag runs at a time: its item
// is kept here, and also travels in the transfer as "application/json", so a
// drop in another window can read it. A drop moves the item's messages into the
// target folder on the server.
import { ref, shallowRef } from 'vue'
import { getOpenFolders } from '../services/mail/list/folders'
import { uidListBody } from '../services/mail/list/messageActions'
import { getTARNELClient } from '../services/core/tarnel'

export type DragItemType = 'message' | 'contact' | 'note' | 'task' | 'file'

export interface DragItem {
  type: DragItemType
  /** The first UID; the empty text when there is none. */
  uid: string
  /** Every UID, only when more than one is dragged. */
  uids?: string[]
  sourceFolder: string
  sourceFolderHandle?: string
  name?: string
  email?: string
}

export interface DropTarget {
  /** The item type it accepts. */
  type: DragItemType
  /** The mailbox the items go to. */
  path: string
  name: string
  canAccept?: (item: DragItem) => boolean
}

export interface DragDropCallbacks {
  onMoved?: (item: DragItem, target: DropTarget) => void
  onError?: (error: unknown, item: DragItem, target: DropTarget) => void
}

const TRANSFER_TYPE = 'application/json'
const DRAG_TYPES: readonly DragItemType[] = ['message', 'contact', 'note', 'task', 'file']

const currentDragItem = shallowRef<DragItem | null>(null)
const isDragging = ref(false)

function elementOf(event: Event): Element | null {
  const element = event.currentTarget ?? event.target
  return element instanceof Element ? element : null
}

function forgetDrag(): void {
  currentDragItem.value = null
  isDragging.value = false
}

function clearDragClasses(): void {
  for (const element of Array.from(document.querySelectorAll('.drag-over'))) element.classList.remove('drag-over')
  for (const element of Array.from(document.querySelectorAll('.dragging'))) element.classList.remove('dragging')
  document.body.classList.remove(...DRAG_TYPES.map((type) => 'dragging-' + type))
}

const isText = (value: unknown): value is string => typeof value === 'string'

/** The item of a drag that started in another window, when the transfer holds a readable one. */
function transferredItem(event: DragEvent): DragItem | null {
  let value: unknown
  try {
    value = JSON.parse(event.dataTransfer?.getData(TRANSFER_TYPE) || 'null')
  } catch {
    return null
  }
  if (typeof value !== 'object' || value === null) return null
  const item = value as Record<string, unknown>
  if (!DRAG_TYPES.includes(item.type as DragItemType) || !isText(item.uid) || !isText(item.sourceFolder)) return null
  if (item.uids !== undefined && !(Array.isArray(item.uids) && item.uids.every(isText))) return null
  if (item.sourceFolderHandle !== undefined && !isText(item.sourceFolderHandle)) return null
  return item as unknown as DragItem
}

function accepts(target: DropTarget, item: DragItem): boolean {
  return item.type === target.type && target.path !== item.sourceFolder && (target.canAccept?.(item) ?? true)
}

function startDrag(event: DragEvent, item: DragItem): void {
  currentDragItem.value = item
  isDragging.value = true
  if (event.dataTransfer) {
    event.dataTransfer.setData(TRANSFER_TYPE, JSON.stringify(item))
    event.dataTransfer.effectAllowed = 'move'
  }
  elementOf(event)?.classList.add('dragging')
  document.body.classList.add('dragging-' + item.type)
}

function endDrag(event: DragEvent): void {
  elementOf(event)?.classList.remove('dragging')
  clearDragClasses()
  forgetDrag()
}

function handleDragOver(event: DragEvent, target: DropTarget): void {
  const item = currentDragItem.value
  if (!item || !accepts(target, item)) return
  event.preventDefault()
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'move'
  elementOf(event)?.classList.add('drag-over')
}

function handleDragLeave(event: DragEvent): void {
  elementOf(event)?.classList.remove('drag-over')
}

function uidsOf(item: DragItem): string[] {
  return (item.uids ?? [item.uid]).filter((uid) => uid !== '')
}

/**
 * Sends messageMove or messageCopy for the item's messages. Without a handle of
 * the item, the mailbox's open handle is used; failing that, the mailbox is opened
 * for the request alone and closed again, whatever the request's outcome.
 */
async function transferItems(request: 'messageMove' | 'messageCopy', item: DragItem, target: DropTarget): Promise<void> {
  const uids = uidsOf(item)
  // An item without UIDs names no message: nothing to open, move or copy.
  if (uids.length === 0) return
  const client = getTARNELClient()
  const openHandle = item.sourceFolderHandle ?? getOpenFolders().get(item.sourceFolder)?.handle
  const folder = openHandle ?? client.createFolderHandle(item.sourceFolder)
  if (!openHandle) await client.request('folderOpen', { folder, mailbox: item.sourceFolder })
  try {
    await client.request(request, { folder, targetMailbox: target.path, requestBody: uidListBody(uids) })
  } finally {
    if (!openHandle) await client.request('folderClose', { folder }).catch(() => undefined)
  }
}

function moveItems(item: DragItem, target: DropTarget): Promise<void> {
  return transferItems('messageMove', item, target)
}

function copyItems(item: DragItem, target: DropTarget): Promise<void> {
  return transferItems('messageCopy', item, target)
}

/**
 * Ends the drag when the page's drag ends, wherever it ended: its marks go, and
 * so does its item, lest a later drag from outside the page (a file) be taken
 * for it and move its messages. Returns the remover.
 */
function setupGlobalListeners(): () => void {
  const onDragEnd = () => {
    clearDragClasses()
    forgetDrag()
  }
  document.addEventListener('dragend', onDragEnd)
  return () => document.removeEventListener('dragend', onDragEnd)
}

export function messageDragItem(uids: readonly string[], folder: string, handle?: string): DragItem {
  const item: DragItem = { type: 'message', uid: uids[0] ?? '', sourceFolder: folder, sourceFolderHandle: handle }
  if (uids.length > 1) item.uids = [...uids]
  return item
}

export function contactDragItem(contact: { uid: string; name?: string; email?: string }, folder: string, handle?: string): DragItem {
  return { type: 'contact', uid: contact.uid, sourceFolder: folder, sourceFolderHandle: handle, name: contact.name, email: contact.email }
}

export function folderDropTarget(type: DragItemType, folder: { path: string; name: string }, canAccept?: (item: DragItem) => boolean): DropTarget {
  return { type, path: folder.path, name: folder.name, canAccept }
}

export function useDragDrop(callbacks: DragDropCallbacks = {}) {
  async function handleDrop(event: DragEvent, target: DropTarget): Promise<void> {
    event.preventDefault()
    event.stopPropagation()
    elementOf(event)?.classList.remove('drag-over')
    const item = currentDragItem.value ?? transferredItem(event)
    if (!item || !accepts(target, item) || uidsOf(item).length === 0) return
    forgetDrag()
    try {
      await moveItems(item, target)
    } catch (error) {
      callbacks.onError?.(error, item, target)
      return
    }
    callbacks.onMoved?.(item, target)
  }

  return {
    currentDragItem,
    isDragging,
    startDrag,
    endDrag,
    handleDragOver,
    handleDragLeave,
    handleDrop,
    moveItems,
    copyItems,
    setupGlobalListeners,
    contactDragItem,
    messageDragItem,
    folderDropTarget,
  }
}
