// mailboxList: the mailboxes the account sees whose path matches `filter`
// (own ones by path, shared ones as "~owner/path"), of one `mailboxClass`
// when asked. A filter without wildcards names one mailbox, and naming one
// the account cannot see fails, as a stale subscription does.
import { filterMatcher, visibleMailboxes } from '../mailboxAccess.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

function unseenCount(mailbox) {
  return [...mailbox.messages.values()].filter((message) => !message.flags.includes('Seen')).length
}

registerRequest('mailboxList', ({ state, user }, request) => {
  const filter = attr(request, 'filter') ?? '*'
  const mailboxClass = attr(request, 'mailboxClass')
  const matches = filterMatcher(filter)
  const found = visibleMailboxes(state, user).filter(({ path }) => matches.test(path))
  if (found.length === 0 && !/[*%]/.test(filter)) throw new SimError(`Mailbox ${filter} does not exist`, 541)
  return found
    .filter(({ mailbox }) => !mailboxClass || mailbox.mailboxClass === mailboxClass)
    .map(({ path, mailbox }) =>
      el('mailbox', {
        mailbox: path,
        Class: mailbox.mailboxClass || undefined,
        Messages: mailbox.messages.size,
        Unseen: unseenCount(mailbox),
      }),
    )
})
