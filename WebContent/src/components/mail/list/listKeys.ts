// Keyboard use of the message list: which row the arrow, Home and End keys move
// to, and how Shift with them grows or shrinks the selection from the anchor.

export type MoveKey = 'ArrowDown' | 'ArrowUp' | 'Home' | 'End'

export const MOVE_KEYS: readonly string[] = ['ArrowDown', 'ArrowUp', 'Home', 'End']

/** The row a key moves to from `from` (-1: none yet), or null when there is nowhere to go. */
export function movedIndex(key: MoveKey, from: number, count: number): number | null {
  if (count === 0) return null
  let to: number
  if (key === 'Home') to = 0
  else if (key === 'End') to = count - 1
  else if (from < 0) to = key === 'ArrowDown' ? 0 : count - 1
  else to = Math.min(count - 1, Math.max(0, from + (key === 'ArrowDown' ? 1 : -1)))
  return to === from ? null : to
}

/**
 * The rows Shift with a movement selects and unselects: the range from the
 * anchor to the new row ends up selected; rows of the old range beyond the new
 * one, on the anchor's side of the movement, are given up. Rows outside both
 * ranges keep their state.
 */
export function shiftMove(
  uids: readonly string[],
  anchor: number,
  from: number,
  to: number,
  selected: ReadonlySet<string>,
): { select: string[]; unselect: string[] } {
  const inRange = (index: number, end: number) => index >= Math.min(anchor, end) && index <= Math.max(anchor, end)
  const select: string[] = []
  const unselect: string[] = []
  const low = Math.min(anchor, from, to)
  const high = Math.max(anchor, from, to)
  for (let index = low; index <= high; index += 1) {
    const uid = uids[index]!
    if (inRange(index, to)) {
      if (!selected.has(uid)) select.push(uid)
    } else if (inRange(index, from) && selected.has(uid)) {
      unselect.push(uid)
    }
  }
  return { select, unselect }
}
