// The server's notice that a mailbox's counts changed: every session of the
// mailbox's owner gets a "mailboxModified" element with the new number of
// messages and of unseen ones, whoever made the change (that session too), so
// each client's mailbox tree shows what the mailbox holds now. A change that
// leaves both counts as they were (a star, a label) is not announced.
import { queueUserEvent } from './state.mjs'
import { el } from './xml.mjs'

function countsOf(mailbox) {
  let unseen = 0
  for (const message of mailbox.messages.values()) if (!message.flags.includes('Seen')) unseen++
  return { messages: mailbox.messages.size, unseen }
}

function ownerOf(state, mailbox) {
  for (const user of state.users.values()) {
    if (user.mailboxes.get(mailbox.path) === mailbox) return user.userName
  }
  return null
}

/** Runs `change` (which may alter the given mailboxes) and announces each mailbox whose counts it changed. */
export function announcingCounts(state, mailboxes, change) {
  const watched = [...new Set(mailboxes.filter(Boolean))]
  const before = watched.map(countsOf)
  const result = change()
  watched.forEach((mailbox, at) => {
    const now = countsOf(mailbox)
    if (now.messages === before[at].messages && now.unseen === before[at].unseen) return
    const owner = ownerOf(state, mailbox)
    if (owner) queueUserEvent(state, owner, el('mailboxModified', { mailbox: mailbox.path, Messages: now.messages, Unseen: now.unseen }))
  })
  return result
}
