// Rights presets and shared paths as the sharing dialogs name them. The
// rights letters and presets are the engine's; these are their words.
import { formatRights, getOwnerFromPath, getPresetFromRights, getRightsFromPreset } from '../../core/engine/rights'

export const SHARE_PRESET_LABELS = {
  none: 'No Access',
  readOnly: 'Read Only',
  readWrite: 'Read & Write',
  editor: 'Editor',
  full: 'Full Access',
  custom: 'Custom',
} as const

export type SharePreset = keyof typeof SHARE_PRESET_LABELS

export function formatMailboxRights(rights: string): string {
  return formatRights(rights)
}

export function presetFromRights(rights: string): SharePreset {
  return getPresetFromRights(rights) as SharePreset
}

export function rightsFromPreset(preset: string): string {
  return getRightsFromPreset(preset)
}

/** The path under which another account sees the user's mailbox or file path. */
export function sharedPath(owner: string, path: string): string {
  return '~' + owner + '/' + path
}

/** A shared path's folder: the part after "~", the owner and "/"; any other path whole. */
export function sharedFolderName(path: string): string {
  const slash = path.indexOf('/')
  return getOwnerFromPath(path) !== null && slash >= 0 ? path.slice(slash + 1) : path
}
