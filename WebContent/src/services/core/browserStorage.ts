// The page's local storage can be missing or refuse writes (private windows, full quota,
// a web view without storage). Every saved choice is a convenience, so a refused read
// counts as "nothing saved" and a refused write lets the choice last for this page only.

export function storageGet(key: string): string | null {
  try {
    return localStorage.getItem(key)
  } catch {
    return null
  }
}

export function storageSet(key: string, value: string): void {
  try {
    localStorage.setItem(key, value)
  } catch {
    // kept for this page only
  }
}

export function storageRemove(key: string): void {
  try {
    localStorage.removeItem(key)
  } catch {
    // nothing to forget
  }
}
