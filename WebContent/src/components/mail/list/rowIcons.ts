// The ids of the list rows' shared icons (drawn once by RowIconSprite) and the
// references a row makes to them.
export const ROW_ICON = {
  grip: 'mail-row-icon-grip',
  star: 'mail-row-icon-star',
  tag: 'mail-row-icon-tag',
  paperclip: 'mail-row-icon-paperclip',
  folder: 'mail-row-icon-folder',
} as const

export type RowIconName = keyof typeof ROW_ICON

export function rowIconHref(name: RowIconName): string {
  return '#' + ROW_ICON[name]
}
