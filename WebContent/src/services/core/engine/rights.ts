// The engine's access-right texts: the owner a shared path names, and the
// letters of a right set turned into their names and presets and back.
import { getEngine } from './engine'

/** The owner of a shared path; null for a path of the user's own. */
export function getOwnerFromPath(path: string): string | null {
  const owner = getEngine().getOwnerFromPath(path)
  return owner === '' ? null : owner
}

export function formatRights(rights: string): string {
  return getEngine().formatRights(rights)
}

export function getPresetFromRights(rights: string): string {
  return getEngine().getPresetFromRights(rights)
}

export function getRightsFromPreset(preset: string): string {
  return getEngine().getRightsFromPreset(preset)
}
