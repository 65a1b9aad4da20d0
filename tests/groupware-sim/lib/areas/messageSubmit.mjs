// messageSubmit: the account sends the message its `EMail` element describes.
// The server remembers it as submitted and delivers it into the INBOX of every
// recipient who is an account here, with the EMail's MIME tree as its content.
import { addMessage } from '../mailboxes.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { serialize } from '../xml.mjs'

const textOf = (email, name) => email.children.find((child) => child.name === name)?.text.trim() ?? ''

registerRequest('messageSubmit', ({ state, user }, request) => {
  const email = request.children.find((child) => child.name === 'EMail')
  if (!email) throw new SimError('Parameter EMail is missing', 512)
  const to = email.children.filter((child) => child.name === 'To').map((child) => child.text.trim())
  if (to.length === 0 || to.some((address) => !address)) throw new SimError('No recipients given', 512)
  const subject = textOf(email, 'Subject')
  user.submitted.push({ to, subject, xml: serialize(email) })
  const mime = email.children.find((child) => child.name === 'MIME')
  for (const address of to) {
    const recipient = state.users.get(address)
    if (!recipient) continue
    addMessage(recipient.mailboxes.get('INBOX'), {
      from: textOf(email, 'From') || user.userName,
      to: [address],
      subject,
      mime: mime ? serialize(mime) : undefined,
    })
  }
})
