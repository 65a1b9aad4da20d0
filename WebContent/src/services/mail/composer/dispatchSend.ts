// Where a composer's send goes: an IMAP account's sender sends through the desktop
// program's own SMTP, every other sender through the server.
import { isImapSender, type ComposerFormState } from './formState'
import { sendThroughImap } from './imapSend'
import { buildOutgoingMessage, ownSentBox, submitComposedMessage } from './serverSend'

/**
 * Sends the form's message; answers the server account's own Sent box, which the
 * server may have made for this copy, or null for an IMAP account's send.
 */
export async function dispatchSend(form: ComposerFormState): Promise<string | null> {
  if (isImapSender(form.sender)) {
    await sendThroughImap(form)
    return null
  }
  await submitComposedMessage(await buildOutgoingMessage(form))
  return ownSentBox()
}
