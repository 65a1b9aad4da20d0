// Toolbar actions that TipTap has no single command for: indenting paragraphs,
// paragraph spacing, and the table's look and width.
import { findParentNode, type Editor } from '@tiptap/core'
import type { Node as ProseMirrorNode } from '@tiptap/pm/model'
import { TableMap } from '@tiptap/pm/tables'
import { INDENT_STEP_PX, marginBottomOf, shiftMarginLeft, withMarginBottom } from './styleText'

export const FONT_FAMILIES: readonly string[] = [
  'Arial, sans-serif',
  'Times New Roman, serif',
  'Courier New, monospace',
  'Georgia, serif',
  'Verdana, sans-serif',
  'Tahoma, sans-serif',
  'Trebuchet MS, sans-serif',
  'Comic Sans MS, cursive',
  'Impact, sans-serif',
]

export const FONT_SIZES: readonly number[] = [8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 72]

export const LINE_SPACINGS: readonly { key: string; value: string }[] = [
  { key: 'compose.spacingNone', value: '0' },
  { key: 'compose.spacingSmall', value: '0.5em' },
  { key: 'compose.spacingMedium', value: '1em' },
  { key: 'compose.spacingLarge', value: '1.5em' },
]

/** Rewrites the style of every paragraph the selection touches. */
function restyleParagraphs(editor: Editor, change: (style: string | null) => string | null): boolean {
  const { state } = editor
  const { from, to } = state.selection
  const transaction = state.tr
  state.doc.nodesBetween(from, to, (node, position) => {
    if (node.type.name !== 'paragraph') return true
    const style = change((node.attrs.style as string | null) ?? null)
    if (style !== node.attrs.style) transaction.setNodeMarkup(position, undefined, { ...node.attrs, style })
    return false
  })
  if (!transaction.docChanged) return false
  editor.view.dispatch(transaction)
  return true
}

function sinkOrLift(editor: Editor, deeper: boolean): boolean | null {
  for (const item of ['listItem', 'taskItem']) {
    if (!editor.isActive(item)) continue
    return deeper ? editor.chain().focus().sinkListItem(item).run() : editor.chain().focus().liftListItem(item).run()
  }
  return null
}

export function increaseIndent(editor: Editor): boolean {
  return sinkOrLift(editor, true) ?? restyleParagraphs(editor, (style) => shiftMarginLeft(style, INDENT_STEP_PX))
}

export function decreaseIndent(editor: Editor): boolean {
  return sinkOrLift(editor, false) ?? restyleParagraphs(editor, (style) => shiftMarginLeft(style, -INDENT_STEP_PX))
}

export function setLineSpacing(editor: Editor, spacing: string): boolean {
  return restyleParagraphs(editor, (style) => withMarginBottom(style, spacing))
}

/** The spacing of the paragraph holding the cursor, "0" when it has none. */
export function currentLineSpacing(editor: Editor): string {
  const parent = editor.state.selection.$from.parent
  return parent.type.name === 'paragraph' ? marginBottomOf(parent.attrs.style as string | null) : '0'
}

interface FoundTable {
  node: ProseMirrorNode
  pos: number
}

function selectedTable(editor: Editor): FoundTable | undefined {
  return findParentNode((node) => node.type.name === 'table')(editor.state.selection)
}

/** Sets attributes of the table holding the selection. */
export function setTableAttributes(editor: Editor, attributes: Record<string, unknown>): boolean {
  const table = selectedTable(editor)
  if (!table) return false
  editor.view.dispatch(editor.state.tr.setNodeMarkup(table.pos, undefined, { ...table.node.attrs, ...attributes }))
  return true
}

/** The rendered table element of the table holding the selection. */
export function renderedTable(editor: Editor): HTMLTableElement | null {
  const table = selectedTable(editor)
  if (!table) return null
  const dom = editor.view.nodeDOM(table.pos)
  if (!(dom instanceof HTMLElement)) return null
  return dom instanceof HTMLTableElement ? dom : dom.querySelector('table')
}

export const MIN_COLUMN_WIDTH = 25

/** Column widths scaled in proportion so that they add up to `total`, none under 25 pixels. */
export function scaledColumnWidths(widths: readonly number[], total: number): number[] {
  const sum = widths.reduce((all, width) => all + width, 0)
  if (sum <= 0) return widths.map(() => Math.max(MIN_COLUMN_WIDTH, Math.round(total / widths.length)))
  return widths.map((width) => Math.max(MIN_COLUMN_WIDTH, Math.round((width * total) / sum)))
}

/** The pixel widths of the rendered columns: width, else min-width, else 25. */
export function renderedColumnWidths(table: HTMLTableElement): number[] {
  return Array.from(table.querySelectorAll('colgroup > col')).map((col) => {
    const style = (col as HTMLElement).style
    return Number.parseFloat(style.width) || Number.parseFloat(style.minWidth) || MIN_COLUMN_WIDTH
  })
}

/** Writes one width per column onto the cells of the selected table. */
export function setColumnWidths(editor: Editor, widths: readonly number[]): boolean {
  const table = selectedTable(editor)
  if (!table) return false
  const map = TableMap.get(table.node)
  const transaction = editor.state.tr
  const start = table.pos + 1
  for (const cellOffset of new Set(map.map)) {
    const cell = table.node.nodeAt(cellOffset)
    if (!cell) continue
    const { left, right } = map.findCell(cellOffset)
    const colwidth = widths.slice(left, right)
    if (colwidth.length === right - left) transaction.setNodeMarkup(start + cellOffset, undefined, { ...cell.attrs, colwidth })
  }
  editor.view.dispatch(transaction)
  return true
}

export const COLUMN_WIDTH_DELAY_MS = 10

/**
 * Applies a width typed into the table toolbar: a positive number scales the
 * columns to it and fixes the table at that width; anything else lets the
 * table size itself again.
 */
export function applyTableWidth(editor: Editor, input: string): void {
  const width = Number(input)
  if (!(input.trim() !== '' && Number.isFinite(width) && width > 0)) {
    setTableAttributes(editor, { style: null })
    return
  }
  const rendered = renderedTable(editor)
  const columns = scaledColumnWidths(rendered ? renderedColumnWidths(rendered) : [], width)
  setTableAttributes(editor, { style: `width: ${width}px; min-width: ${width}px;` })
  if (columns.length > 0) setTimeout(() => setColumnWidths(editor, columns), COLUMN_WIDTH_DELAY_MS)
}
