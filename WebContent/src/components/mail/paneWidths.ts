// The mail view's resizable panes and the widths they may take.

export const SIDEBAR_MIN_WIDTH = 120
export const SIDEBAR_MAX_WIDTH = 300
export const READING_PANE_MIN_WIDTH = 300
export const READING_PANE_MAX_WIDTH = 1400

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value))

/** The mailbox pane grows as its right-hand handle moves right. */
export function nextSidebarWidth(width: number, delta: number): number {
  return clamp(width + delta, SIDEBAR_MIN_WIDTH, SIDEBAR_MAX_WIDTH)
}

/** The reading pane sits right of its handle, so moving the handle left widens it. */
export function nextReadingPaneWidth(width: number, delta: number): number {
  return clamp(width - delta, READING_PANE_MIN_WIDTH, READING_PANE_MAX_WIDTH)
}
