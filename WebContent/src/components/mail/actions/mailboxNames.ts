// Checks of the mailbox names users type, and the paths built from them. The
// server separates path levels with "/", so a typed "/" would create or
// rename a mailbox at another level than the one chosen, and "." / ".."
// name no mailbox a user could mean. Refused before any request is sent.

export const PATH_SEPARATOR = '/'
export const ENCRYPTED_SUFFIX = '.embox'

/** A typed name made usable, or the key of the text saying why it is refused. */
export type NameCheck = { name: string } | { errorKey: string }

// Control characters cannot travel in an XML attribute at all.
const CONTROL_CHARACTERS = /[\u0000-\u001f\u007f]/

export function checkMailboxName(typed: string): NameCheck {
  const name = typed.trim()
  if (name === '') return { errorKey: 'folder.nameRequired' }
  if (name.includes(PATH_SEPARATOR)) return { errorKey: 'folder.nameHasSeparator' }
  if (name === '.' || name === '..') return { errorKey: 'folder.nameReserved' }
  if (CONTROL_CHARACTERS.test(name)) return { errorKey: 'folder.nameHasControl' }
  return { name }
}

/** The path of a new mailbox: at the top level the name alone, else below its parent. */
export function childPath(parentPath: string | null, name: string): string {
  return parentPath === null ? name : parentPath + PATH_SEPARATOR + name
}

/** The path a rename gives: the same parent, the new last level. */
export function renamedPath(oldPath: string, newName: string): string {
  const cut = oldPath.lastIndexOf(PATH_SEPARATOR)
  return cut < 0 ? newName : oldPath.slice(0, cut) + PATH_SEPARATOR + newName
}
