// Dragging messages and contacts onto folders, against the simulated server.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { openFolder } from '../services/mail/list/folders'
import { USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { contactDragItem, folderDropTarget, messageDragItem, useDragDrop, type DragItem, type DropTarget } from './useDragDrop'

const { sim, signIn, requests } = useSignedInSimulator()

/** Runs a handler the way a listener on the element would, so the event's element is set. */
function fire<T>(element: Element, type: string, handler: (event: DragEvent) => T, transfer = new DataTransfer()): { event: DragEvent; result: T } {
  let result!: T
  const event = new Event(type, { bubbles: true, cancelable: true }) as DragEvent
  Object.defineProperty(event, 'dataTransfer', { value: transfer })
  const listener = (fired: Event) => (result = handler(fired as DragEvent))
  element.addEventListener(type, listener)
  element.dispatchEvent(event)
  element.removeEventListener(type, listener)
  return { event, result }
}

function row(): HTMLElement {
  const element = document.createElement('div')
  document.body.append(element)
  return element
}

const subjects = (path: string) => sim.mailbox(USER, path)!.messages.map((message) => message.subject)
const ARCHIVE = folderDropTarget('message', { path: 'Archive', name: 'Archive' })
const five = () => ['one', 'two', 'three', 'four', 'five'].map((subject) => ({ subject }))

function dragDrop() {
  const onMoved = vi.fn()
  const onError = vi.fn()
  return { ...useDragDrop({ onMoved, onError }), onMoved, onError }
}

afterEach(() => {
  const { currentDragItem, isDragging } = useDragDrop()
  currentDragItem.value = null
  isDragging.value = false
  document.body.className = ''
  document.body.replaceChildren()
})

describe('a drag', () => {
  it('carries its item as JSON, marks the row and the page, and leaves no mark when it ends', () => {
    const { startDrag, endDrag, isDragging, currentDragItem } = useDragDrop()
    const source = row()
    const target = row()
    target.classList.add('drag-over')
    const item = messageDragItem(['4', '5'], 'INBOX', 'INBOX-MM-1')

    const { event } = fire(source, 'dragstart', (event) => startDrag(event, item))
    expect(JSON.parse(event.dataTransfer!.getData('application/json'))).toEqual({
      type: 'message',
      uid: '4',
      uids: ['4', '5'],
      sourceFolder: 'INBOX',
      sourceFolderHandle: 'INBOX-MM-1',
    })
    expect(event.dataTransfer!.effectAllowed).toBe('move')
    expect(source.classList.contains('dragging')).toBe(true)
    expect(document.body.classList.contains('dragging-message')).toBe(true)
    expect(isDragging.value).toBe(true)

    fire(source, 'dragend', endDrag)
    expect(document.querySelectorAll('.dragging, .drag-over')).toHaveLength(0)
    expect(document.body.className).toBe('')
    expect([isDragging.value, currentDragItem.value]).toEqual([false, null])
  })

  it('of one message names its UID alone, and of none an empty one', () => {
    expect(messageDragItem(['7'], 'INBOX')).toEqual({ type: 'message', uid: '7', sourceFolder: 'INBOX', sourceFolderHandle: undefined })
    expect(messageDragItem([], 'INBOX').uid).toBe('')
    expect(contactDragItem({ uid: '3', name: 'Bo', email: 'bo@example.test' }, 'Contacts', 'Contacts-MM-1')).toEqual({
      type: 'contact',
      uid: '3',
      sourceFolder: 'Contacts',
      sourceFolderHandle: 'Contacts-MM-1',
      name: 'Bo',
      email: 'bo@example.test',
    })
  })

  const contact = contactDragItem({ uid: '3', name: 'Bo', email: 'bo@example.test' }, 'Contacts', 'Contacts-MM-1')
  it.each<[string, DragItem | null, DropTarget, boolean]>([
    ['a message over another folder', messageDragItem(['1'], 'INBOX'), ARCHIVE, true],
    ['a message over its own folder', messageDragItem(['1'], 'Archive'), ARCHIVE, false],
    ['a contact over a message folder', contact, ARCHIVE, false],
    [
      'a message the folder refuses',
      messageDragItem(['1'], 'INBOX'),
      folderDropTarget('message', { path: 'Archive', name: 'Archive' }, () => false),
      false,
    ],
    ['nothing dragged here', null, ARCHIVE, false],
  ])('over a folder: %s is accepted: %s', (_, item, target, accepted) => {
    const { handleDragOver, handleDragLeave, currentDragItem } = useDragDrop()
    currentDragItem.value = item
    const element = row()
    const { event } = fire(element, 'dragover', (event) => handleDragOver(event, target))
    expect([event.defaultPrevented, element.classList.contains('drag-over')]).toEqual([accepted, accepted])
    if (accepted) expect(event.dataTransfer!.dropEffect).toBe('move')

    fire(element, 'dragleave', handleDragLeave)
    expect(element.classList.contains('drag-over')).toBe(false)
  })

  it('ends the drag once the page says a drag ended, until the listener is removed', () => {
    const { setupGlobalListeners, isDragging, currentDragItem, handleDragOver } = useDragDrop()
    currentDragItem.value = messageDragItem(['1'], 'INBOX')
    const marked = [row(), row()]
    marked[0]!.classList.add('dragging')
    marked[1]!.classList.add('drag-over')
    document.body.classList.add('dragging-contact', 'dragging-file')
    isDragging.value = true

    const remove = setupGlobalListeners()
    fire(document.body, 'dragend', () => undefined)
    expect(document.querySelectorAll('.dragging, .drag-over')).toHaveLength(0)
    expect(document.body.className).toBe('')
    expect([isDragging.value, currentDragItem.value]).toEqual([false, null])
    // A file dragged in from the desktop afterwards is no message of the page.
    expect(fire(row(), 'dragover', (event) => handleDragOver(event, ARCHIVE)).event.defaultPrevented).toBe(false)

    remove()
    marked[0]!.classList.add('dragging')
    fire(document.body, 'dragend', () => undefined)
    expect(marked[0]!.classList.contains('dragging')).toBe(true)
  })
})

describe('dropping messages on a folder', () => {
  async function drop(dragDropped: ReturnType<typeof dragDrop>, target: DropTarget, transfer?: DataTransfer) {
    const element = row()
    element.classList.add('drag-over')
    const { event, result } = fire(element, 'drop', (event) => dragDropped.handleDrop(event, target), transfer)
    await result
    expect(event.defaultPrevented).toBe(true)
    expect(element.classList.contains('drag-over')).toBe(false)
  }

  it('moves three dragged messages with one request under their open handle', async () => {
    await signIn({ mailboxes: { INBOX: five(), Archive: [] } })
    await openFolder('INBOX')
    sim.clearLog()
    const dd = dragDrop()
    const item = messageDragItem(['2', '4', '5'], 'INBOX', 'INBOX-MM-1')
    dd.currentDragItem.value = item

    await drop(dd, ARCHIVE)
    expect(requests()).toEqual(['<messageMove folder="INBOX-MM-1" targetMailbox="Archive"><UID>2</UID><UID>4</UID><UID>5</UID></messageMove>'])
    expect(subjects('INBOX')).toEqual(['one', 'three'])
    expect(subjects('Archive')).toEqual(['two', 'four', 'five'])
    expect(dd.onMoved).toHaveBeenCalledWith(item, ARCHIVE)
    expect(dd.currentDragItem.value).toBeNull()
  })

  it.each([
    ['on their own folder', messageDragItem(['1'], 'Archive', 'Archive-MM-1')],
    ['of a contact on a message folder', contactDragItem({ uid: '1' }, 'Contacts', 'Contacts-MM-1')],
    ['of an item without UIDs', messageDragItem([], 'Contacts', 'Contacts-MM-1')],
  ])('does nothing %s', async (_, item) => {
    await signIn({ mailboxes: { Archive: five(), Contacts: five() } })
    const dd = dragDrop()
    dd.currentDragItem.value = item
    await drop(dd, ARCHIVE)
    expect(requests()).toEqual([])
    expect(dd.onMoved).not.toHaveBeenCalled()
  })

  it('sends nothing to move or copy an item without UIDs', async () => {
    await signIn({ mailboxes: { Work: five(), Archive: [] } })
    const dd = dragDrop()
    await dd.moveItems(messageDragItem([], 'Work'), ARCHIVE)
    await dd.copyItems({ ...messageDragItem([], 'Work'), uids: [''] }, ARCHIVE)
    expect(requests()).toEqual([])
  })

  it('opens a folder that is not open for the move alone, and closes it again', async () => {
    await signIn({ mailboxes: { Work: five(), Archive: [] } })
    const dd = dragDrop()
    dd.currentDragItem.value = messageDragItem(['1'], 'Work')

    await drop(dd, ARCHIVE)
    expect(requests()).toEqual([
      '<folderOpen folder="Work-MM-1" mailbox="Work"/>',
      '<messageMove folder="Work-MM-1" targetMailbox="Archive"><UID>1</UID></messageMove>',
      '<folderClose folder="Work-MM-1"/>',
    ])
    expect(subjects('Archive')).toEqual(['one'])
    expect(sim.sessions()[0]!.openFolders).toEqual([])
  })

  it('closes the folder it opened also when the move fails, and hands the error on', async () => {
    await signIn({ mailboxes: { Work: five() } })
    const dd = dragDrop()
    const item = messageDragItem(['1'], 'Work')
    dd.currentDragItem.value = item
    const nowhere = folderDropTarget('message', { path: 'Nowhere', name: 'Nowhere' })

    await drop(dd, nowhere)
    expect(requests()[2]).toBe('<folderClose folder="Work-MM-1"/>')
    expect(dd.onError).toHaveBeenCalledWith(new Error('Mailbox Nowhere does not exist'), item, nowhere)
    expect(dd.onMoved).not.toHaveBeenCalled()
    expect(subjects('Work')).toHaveLength(5)
  })

  it('moves from a folder the mail view holds open under its handle, and leaves it open', async () => {
    await signIn({ mailboxes: { Work: five(), Archive: [] } })
    await openFolder('Work')
    sim.clearLog()
    const dd = dragDrop()
    dd.currentDragItem.value = messageDragItem(['1'], 'Work')

    await drop(dd, ARCHIVE)
    expect(requests()).toEqual(['<messageMove folder="Work-MM-1" targetMailbox="Archive"><UID>1</UID></messageMove>'])
    expect(sim.sessions()[0]!.openFolders).toEqual(['Work-MM-1'])
  })

  it('takes the item of a drag from another window out of the transfer', async () => {
    await signIn({ mailboxes: { INBOX: five(), Archive: [] } })
    await openFolder('INBOX')
    const dd = dragDrop()
    const transfer = new DataTransfer()
    transfer.setData('application/json', JSON.stringify(messageDragItem(['3'], 'INBOX', 'INBOX-MM-1')))

    await drop(dd, ARCHIVE, transfer)
    expect(subjects('Archive')).toEqual(['three'])
    expect(dd.onMoved).toHaveBeenCalledOnce()
  })

  it.each([
    ['text that is no JSON', '{"type":"message",'],
    ['no item', '"message"'],
    ['an item of no known type', '{"type":"folder","uid":"1","sourceFolder":"INBOX"}'],
    ['UIDs that are no texts', '{"type":"message","uid":"1","uids":[1,{"x":2}],"sourceFolder":"INBOX"}'],
    ['no transfer data at all', ''],
  ])('ignores a transfer holding %s', async (_, data) => {
    await signIn({ mailboxes: { INBOX: five(), Archive: [] } })
    const dd = dragDrop()
    const transfer = new DataTransfer()
    if (data) transfer.setData('application/json', data)

    await drop(dd, ARCHIVE, transfer)
    expect(requests()).toEqual([])
    expect([dd.onMoved.mock.calls, dd.onError.mock.calls]).toEqual([[], []])
  })

  it('refuses a drop from another window that the folder refuses', async () => {
    await signIn({ mailboxes: { INBOX: five(), Archive: [] } })
    const dd = dragDrop()
    const transfer = new DataTransfer()
    transfer.setData('application/json', JSON.stringify(messageDragItem(['3'], 'INBOX', 'INBOX-MM-1')))

    await drop(
      dd,
      folderDropTarget('message', { path: 'Archive', name: 'Archive' }, () => false),
      transfer,
    )
    expect(requests()).toEqual([])
  })
})

describe('copying messages', () => {
  it('copies them with one request and leaves them in place', async () => {
    await signIn({ mailboxes: { INBOX: five(), Archive: [] } })
    await openFolder('INBOX')
    sim.clearLog()
    await useDragDrop().copyItems(messageDragItem(['1', '2'], 'INBOX', 'INBOX-MM-1'), ARCHIVE)

    expect(requests()).toEqual(['<messageCopy folder="INBOX-MM-1" targetMailbox="Archive"><UID>1</UID><UID>2</UID></messageCopy>'])
    expect(subjects('INBOX')).toHaveLength(5)
    expect(subjects('Archive')).toEqual(['one', 'two'])
  })
})
