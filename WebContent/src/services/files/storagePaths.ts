// Storage paths as the file requests carry them. A path of another user's
// storage ("~anna/Shared/a.txt") travels as it is; any other is made absolute.
// Paths and names come from the user and from the server, so a path that
// could reach outside the folder it names is refused before any request.

export const INVALID_PATH = 'Invalid file path'

export function normalizeStoragePath(path: string): string {
  if (path.startsWith('~') || path.startsWith('/')) return path
  return '/' + path
}

/**
 * Whether a path names only what it seems to: no "." or ".." segment (the
 * server or a URL parser would resolve it to another folder) and no control
 * character (line breaks in an attribute value reach the server as blanks).
 */
export function isSafeStoragePath(path: string): boolean {
  if (/[\u0000-\u001f\u007f]/.test(path)) return false
  return path.split('/').every((segment) => segment !== '.' && segment !== '..')
}

/** The path as given, or an error when it is not safe to send. */
export function checkedPath(path: string): string {
  if (!isSafeStoragePath(path)) throw new Error(INVALID_PATH)
  return path
}

/** The normalised path, or an error when it is not safe to send. */
export function storagePath(path: string): string {
  return checkedPath(normalizeStoragePath(path))
}

/** Whether a name that the server lists can stand as one segment of a path. */
export function isSafeEntryName(name: string): boolean {
  return name !== '.' && name !== '..' && !name.includes('/') && isSafeStoragePath(name)
}
