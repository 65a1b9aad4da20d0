// The message list's rows, drawn straight into the list's element rather than as one
// component per row. Scrolling the list by a screen brings a screen of new rows into the
// window each frame; as components each of them cost a component's setup, reactive props
// and render, and each leaving one its teardown and garbage, which made the longest frames.
// Here a row is one element with its cells made once: a row that stays in the window is
// left alone, a row that leaves it is taken out and its element kept for the next row
// that comes in, which only gets its texts and states set. Each message has its own
// element while it is in the window, so focus or a drag never passes to another message.
//
// All layouts share one markup: the single-line layouts lay the cells out in a row, the
// two- and three-line layouts place the same cells in the lines of a grid (rowLayout.css).
// The list handles the clicks, drags and menus of all rows in one place and tells the
// row's part by its data-action (check, star, labels).
import { $t } from '../../../i18n'
import { byteSizeText } from '../../../services/mail/display/byteSize'
import { DEFAULT_LABELS, labelsForFlags, type LabelLike, type MessageLabel } from '../../../services/mail/list/labels'
import { formatListDate, type ListLayout, type ListRow } from './listRows'
import './rowIcons.css'
import './rowLayout.css'
import './rowState.css'

/** What every row of one drawing shares; a new object redraws every row. */
export interface RowContext {
  layout: ListLayout
  /** The mailbox path is shown while the rows are search results. */
  searching: boolean
  /** Drafts, sent and outbox mailboxes show the recipients instead of the sender. */
  showRecipients: boolean
  customLabels: readonly LabelLike[]
  /** The language of the texts: a change redraws them. */
  locale: string
}

/** A row's state, as bits. */
export const ROW_CHECKED = 1
export const ROW_CURRENT = 2
export const ROW_HOVERED = 4
/** The row the keyboard is on, marked while the list has the focus. */
export const ROW_CURSOR = 8

/** Which of the row's parts each layout shows. */
const PARTS: Record<ListLayout, { grip: boolean; labelButton: boolean; size: boolean; dots: boolean }> = {
  compact: { grip: true, labelButton: false, size: false, dots: true },
  comfortable: { grip: true, labelButton: true, size: true, dots: false },
  twoline: { grip: false, labelButton: false, size: true, dots: true },
  spacious: { grip: true, labelButton: true, size: true, dots: false },
}

/** "Name <address>" shows the name; the full text stays in the tooltip. */
const displayName = (text: string) =>
  text
    .replace(/\s*<[^>]*>/g, '')
    .replace(/"/g, '')
    .trim() || text

/** Most messages carry no label's flag (only "Seen" and the like): their rows skip building labels. */
const DEFAULT_LABEL_FLAGS: ReadonlySet<string> = new Set(DEFAULT_LABELS.map((label) => label.flag))
const NO_LABELS: readonly MessageLabel[] = []

function labelsOf(flags: readonly string[], custom: readonly LabelLike[]): readonly MessageLabel[] {
  const named = flags.some((flag) => DEFAULT_LABEL_FLAGS.has(flag) || custom.some((label) => label.flag === flag))
  return named ? labelsForFlags(flags, custom) : NO_LABELS
}

/** An element with its class and data attributes. */
function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, data: Record<string, string> = {}): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag)
  made.className = className
  for (const [name, value] of Object.entries(data)) made.dataset[name] = value
  return made
}

/** An element holding one text node, whose text is then changed in place. */
function textCell<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, data: Record<string, string>, before?: HTMLElement) {
  const cell = element(tag, className, data)
  if (before) cell.append(before)
  const text = document.createTextNode('')
  cell.append(text)
  return { cell, text }
}

function setText(node: Text, text: string): void {
  if (node.data !== text) node.data = text
}

function setAttribute(target: HTMLElement, name: string, value: string): void {
  if (target.getAttribute(name) !== value) target.setAttribute(name, value)
}

/** A row's element and its cells, made once and refilled for each message it shows. */
function makeRow() {
  const row = element('div', 'email-row')
  row.setAttribute('role', 'option')
  row.draggable = true
  row.dataset.messageRow = ''
  const check = element('input', 'cell-check', { action: 'check' })
  check.type = 'checkbox'
  const star = element('button', 'row-icon row-icon-star cell-star', { action: 'star' })
  star.type = 'button'
  const tags = element('button', 'row-icon row-icon-tag cell-tags', { action: 'labels' })
  tags.type = 'button'
  const from = textCell('span', 'cell-from', { field: 'from' })
  const mailbox = textCell(
    'span',
    'cell-mailbox flex items-center gap-1 truncate text-xs font-normal text-gray-500 dark:text-gray-400',
    { field: 'mailbox' },
    element('span', 'row-icon row-icon-small row-icon-folder'),
  )
  const clip = textCell(
    'span',
    'cell-clip flex items-center text-xs text-gray-500 dark:text-gray-400',
    {},
    element('span', 'row-icon row-icon-small row-icon-paperclip'),
  )
  return {
    row,
    grip: element('span', 'row-icon row-icon-grip cell-grip'),
    check,
    star,
    tags,
    from,
    subject: textCell('span', 'cell-subject', { field: 'subject' }),
    mailbox,
    labels: element('span', 'cell-labels inline-flex min-w-0 items-center gap-1', { component: 'MessageLabels' }),
    clip,
    size: textCell('span', 'cell-size', { field: 'size' }),
    date: textCell('span', 'cell-date', { field: 'date' }),
    preview: textCell('p', 'cell-preview truncate text-xs font-normal text-gray-500 dark:text-gray-400', { field: 'preview' }),
  }
}

type RowCells = ReturnType<typeof makeRow>

/** The cells a row may leave out, as bits. */
const SHAPE_GRIP = 1
const SHAPE_TAGS = 2
const SHAPE_MAILBOX = 4
const SHAPE_LABELS = 8
const SHAPE_CLIP = 16
const SHAPE_SIZE = 32
const SHAPE_PREVIEW = 64

/** The row's cells in their order, for a shape. */
function cellsOf(cells: RowCells, shape: number): Node[] {
  const shown: Node[] = []
  if (shape & SHAPE_GRIP) shown.push(cells.grip)
  shown.push(cells.check, cells.star)
  if (shape & SHAPE_TAGS) shown.push(cells.tags)
  shown.push(cells.from.cell, cells.subject.cell)
  if (shape & SHAPE_MAILBOX) shown.push(cells.mailbox.cell)
  if (shape & SHAPE_LABELS) shown.push(cells.labels)
  if (shape & SHAPE_CLIP) shown.push(cells.clip.cell)
  if (shape & SHAPE_SIZE) shown.push(cells.size.cell)
  shown.push(cells.date.cell)
  if (shape & SHAPE_PREVIEW) shown.push(cells.preview.cell)
  return shown
}

/** What a row element shows now, so that only what changed is set again. */
interface DrawnRow {
  cells: RowCells
  row: ListRow | null
  context: RowContext | null
  read: boolean
  flagged: boolean
  flags: readonly string[] | null
  state: number
  index: number
  /** The cells present (SHAPE_ bits). */
  shape: number
}

/** The label chips (or dots) of a row, as the viewers' label component draws them small. */
function drawLabels(cell: HTMLElement, labels: readonly MessageLabel[], dots: boolean): void {
  cell.replaceChildren(
    ...labels.map((label) => {
      const mark = dots
        ? element('span', 'inline-block h-2 w-2 shrink-0 rounded-full', { label: label.flag })
        : element('span', 'inline-flex shrink-0 items-center gap-1 rounded px-1.5 font-medium text-white py-0 text-[10px] leading-4', {
            label: label.flag,
          })
      mark.style.backgroundColor = label.color
      if (dots) mark.title = label.name
      else mark.textContent = label.name
      return mark
    }),
  )
}

/** Rows kept for reuse beyond the window: enough for a jump of a whole window. */
const SPARE_LIMIT = 128

/** Draws the rows of the list's window into `box`, whose children it alone manages. */
export class RowDrawer {
  /** The drawn rows by message; null only for a row still to be drawn. */
  private shown = new Map<string, DrawnRow | null>()
  private next = new Map<string, DrawnRow | null>()
  private readonly spare: DrawnRow[] = []
  private readonly order: (DrawnRow | null)[] = []
  private readonly keys: string[] = []

  constructor(readonly box: HTMLElement) {}

  /**
   * Draws rows[start..end) in order. `stateOf` answers a row's state bits. The rows'
   * `read`, `flagged` and `flags` are compared on every drawing: they are the fields the
   * store changes in place (replacing the flag list), so a reactive caller follows them.
   */
  draw(rows: readonly ListRow[], start: number, end: number, context: RowContext, stateOf: (row: ListRow, index: number) => number): void {
    const { shown, next, order } = this
    order.length = 0
    const keys = this.keys
    keys.length = 0
    for (let index = start; index < end; index += 1) {
      const row = rows[index]!
      let key = row.folder + '\u0000' + row.uid
      // A message listed twice still gets an element for each place.
      if (next.has(key)) key += '\u0000' + index
      const drawn = shown.get(key)
      if (drawn) shown.delete(key)
      next.set(key, drawn ?? null)
      order.push(drawn ?? null)
      keys.push(key)
    }
    // Rows that left the window go first, so that those staying keep their places.
    for (const gone of shown.values()) {
      if (!gone) continue
      gone.cells.row.remove()
      if (this.spare.length < SPARE_LIMIT) this.spare.push(gone)
    }
    shown.clear()
    let before: Element | null = null
    for (let at = 0; at < order.length; at += 1) {
      const index = start + at
      const drawn = order[at] ?? this.spare.pop() ?? this.make()
      this.fill(drawn, rows[index]!, index, context, stateOf(rows[index]!, index))
      next.set(keys[at]!, drawn)
      const element = drawn.cells.row
      const expected: ChildNode | null = before ? before.nextSibling : this.box.firstChild
      if (expected !== element) this.box.insertBefore(element, expected)
      before = element
    }
    this.shown = next
    this.next = shown
  }

  private make(): DrawnRow {
    return { cells: makeRow(), row: null, context: null, read: false, flagged: false, flags: null, state: -1, index: -1, shape: -1 }
  }

  private fill(drawn: DrawnRow, row: ListRow, index: number, context: RowContext, state: number): void {
    const { cells } = drawn
    const element = cells.row
    const fresh = drawn.row !== row || drawn.context !== context
    const flagsChanged = fresh || drawn.read !== row.read || drawn.flagged !== row.flagged || drawn.flags !== row.flags
    const parts = PARTS[context.layout]
    if (drawn.index !== index) {
      element.id = 'email-list-entry-' + index
      element.dataset.index = String(index)
      drawn.index = index
    }
    if (fresh) {
      element.dataset.uid = row.uid
      element.dataset.folder = row.folder ?? ''
      const subject = row.subject || $t('mail.noSubject')
      setAttribute(cells.check, 'aria-label', subject)
      setText(cells.subject.text, subject)
      if (context.showRecipients) {
        cells.from.cell.title = row.to ?? ''
        setText(cells.from.text, row.to ? `${$t('mail.to')}: ${row.to.split(',').map(displayName).join(', ')}` : $t('mail.noRecipient'))
      } else {
        cells.from.cell.title = row.from ?? ''
        setText(cells.from.text, displayName(row.from ?? ''))
      }
      if (context.searching) setText(cells.mailbox.text, row.folder ?? '')
      const further = row.attachments?.length ?? 0
      setText(cells.clip.text, context.layout !== 'twoline' && further > 1 ? ` +${further - 1}` : '')
      if (parts.size) setText(cells.size.text, byteSizeText(row.size))
      setText(cells.date.text, formatListDate(row.date))
      if (context.layout === 'spacious' && row.preview) setText(cells.preview.text, row.preview)
      if (parts.labelButton) {
        const title = $t('mail.labels')
        cells.tags.title = title
        setAttribute(cells.tags, 'aria-label', title)
      }
      drawn.row = row
      drawn.context = context
    }
    if (flagsChanged) {
      const labels = labelsOf(row.flags ?? [], context.customLabels)
      if (labels.length > 0) drawLabels(cells.labels, labels, parts.dots)
      element.dataset.read = String(row.read)
      const starTitle = $t(row.flagged ? 'mail.removeStar' : 'mail.addStar')
      cells.star.title = starTitle
      setAttribute(cells.star, 'aria-label', starTitle)
      setAttribute(cells.star, 'aria-pressed', String(row.flagged))
      drawn.read = row.read
      drawn.flagged = row.flagged
      drawn.flags = row.flags
      const shape =
        (parts.grip ? SHAPE_GRIP : 0) |
        (parts.labelButton ? SHAPE_TAGS : 0) |
        (context.searching ? SHAPE_MAILBOX : 0) |
        (labels.length > 0 ? SHAPE_LABELS : 0) |
        (row.hasAttachment ? SHAPE_CLIP : 0) |
        (parts.size ? SHAPE_SIZE : 0) |
        (context.layout === 'spacious' && row.preview ? SHAPE_PREVIEW : 0)
      if (shape !== drawn.shape) {
        element.replaceChildren(...cellsOf(cells, shape))
        drawn.shape = shape
      }
    }
    if (flagsChanged || drawn.state !== state) {
      const background = state & ROW_CURRENT ? ' row-current' : state & ROW_CHECKED ? ' row-checked' : ''
      const ring = state & ROW_HOVERED ? ' row-hovered' : state & ROW_CURSOR ? ' row-cursor' : ''
      const className = `email-row email-row-${context.layout}${background}${ring}${row.read ? '' : ' row-unread'}`
      if (element.className !== className) element.className = className
      const checked = (state & ROW_CHECKED) !== 0
      cells.check.checked = checked
      setAttribute(element, 'aria-selected', String(checked))
      drawn.state = state
    }
  }
}
