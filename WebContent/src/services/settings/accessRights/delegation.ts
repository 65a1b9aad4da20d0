// The delegation rows of the account: who may act for the user (delegate "x",
// calls "j", create "c") and who may send as the user, built from the account's
// access-control list and the send-as list, and the changes a save writes.
import { xmlEscape } from '../../core/tarnel'

export interface AclEntry {
  pattern: string
  rights: string
}

export interface DelegationRow {
  user: string
  /** The pattern as loaded; empty for a new row. */
  user_original: string
  x: boolean
  j: boolean
  c: boolean
  sendAs: boolean
  isNew: boolean
}

export function emptyDelegationRow(): DelegationRow {
  return { user: '', user_original: '', x: false, j: false, c: false, sendAs: false, isNew: true }
}

/** One row per entry, then one per send-as address without an entry; one new row when there is neither. */
export function delegationRows(acl: readonly AclEntry[], sendAsAllowed: readonly string[]): DelegationRow[] {
  const rows: DelegationRow[] = acl
    .filter((entry) => entry.pattern !== '')
    .map((entry) => ({
      user: entry.pattern,
      user_original: entry.pattern,
      x: entry.rights.includes('x'),
      j: entry.rights.includes('j'),
      c: entry.rights.includes('c'),
      sendAs: sendAsAllowed.includes(entry.pattern),
      isNew: false,
    }))
  for (const address of sendAsAllowed) {
    if (!rows.some((row) => row.user === address)) {
      rows.push({ user: address, user_original: address, x: false, j: false, c: false, sendAs: true, isNew: false })
    }
  }
  return rows.length > 0 ? rows : [emptyDelegationRow()]
}

export function rowRights(row: DelegationRow): string {
  return (row.x ? 'x' : '') + (row.j ? 'j' : '') + (row.c ? 'c' : '')
}

/**
 * The accountACLUpdate content of a save: a clear element for every loaded
 * pattern no row keeps unchanged, then the rights of every row with a user.
 * Patterns are escaped, so no user name can add elements or attributes.
 */
export function delegationUpdateXml(loaded: readonly AclEntry[], rows: readonly DelegationRow[]): string {
  const elements: string[] = []
  for (const entry of loaded) {
    const kept = rows.some((row) => row.user_original === entry.pattern && row.user === row.user_original)
    if (!kept) elements.push('<aclElem pattern="' + xmlEscape(entry.pattern) + '" mode="clear"/>')
  }
  for (const row of rows) {
    const rights = rowRights(row)
    if (row.user && rights) elements.push('<aclElem pattern="' + xmlEscape(row.user) + '">' + rights + '</aclElem>')
  }
  return elements.join('')
}

/** The users of the rows that may send as the user. */
export function sendAsUsers(rows: readonly DelegationRow[]): string[] {
  return rows.filter((row) => row.user && row.sendAs).map((row) => row.user)
}

/** Whether the rows differ from what was loaded. */
export function delegationChanged(acl: readonly AclEntry[], sendAsAllowed: readonly string[], rows: readonly DelegationRow[]): boolean {
  return rows.some((row) => {
    if (row.user !== row.user_original) return true
    const rights = acl.find((entry) => entry.pattern === row.user_original)?.rights ?? ''
    return (
      row.x !== rights.includes('x') ||
      row.j !== rights.includes('j') ||
      row.c !== rights.includes('c') ||
      row.sendAs !== sendAsAllowed.includes(row.user_original)
    )
  })
}
