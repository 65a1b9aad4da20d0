// Which mailboxes an account reaches: its own under their paths, and other
// accounts' under "~" + owner + "/" + path as far as their access-control
// lists grant it rights. Listing filters use the server's wildcards: "*"
// matches any text, "%" any text without the hierarchy separator "/".

/** Rights letters the server accepts in an access-control entry. */
export const RIGHTS_LETTERS = 'lrswipkxtecda'

export function filterMatcher(filter) {
  let source = ''
  for (const char of filter) {
    if (char === '*') source += '.*'
    else if (char === '%') source += '[^/]*'
    else source += char.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
  }
  return new RegExp('^' + source + '$', 's')
}

/** The rights an account holds on another account's mailbox: its own entry and "anyone". */
export function rightsOf(mailbox, userName) {
  return (mailbox.acl.get(userName) ?? '') + (mailbox.acl.get('anyone') ?? '')
}

/**
 * The mailbox a path names for the user, with `own` telling whether it is the
 * user's own; null when there is none or it belongs to an unknown account.
 */
export function resolveMailbox(state, user, path) {
  if (!path.startsWith('~')) {
    const mailbox = user.mailboxes.get(path)
    return mailbox ? { mailbox, own: true } : null
  }
  const slash = path.indexOf('/')
  if (slash < 0) return null
  const owner = state.users.get(path.slice(1, slash))
  const mailbox = owner?.mailboxes.get(path.slice(slash + 1))
  return mailbox ? { mailbox, own: owner === user } : null
}

export function holdsRight(resolved, user, right) {
  return resolved.own || rightsOf(resolved.mailbox, user.userName).includes(right)
}

/** Other accounts' mailboxes the user may look up, with the paths under which the user sees them. */
export function sharedMailboxes(state, user) {
  const shared = []
  for (const owner of state.users.values()) {
    if (owner === user) continue
    for (const mailbox of owner.mailboxes.values()) {
      if (rightsOf(mailbox, user.userName).includes('l')) shared.push({ path: `~${owner.userName}/${mailbox.path}`, mailbox })
    }
  }
  return shared
}
