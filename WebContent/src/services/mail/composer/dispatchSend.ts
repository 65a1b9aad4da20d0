// Where a composer's send goes: an IMAP account's sender sends through the desktop
// program's own SMTP, every other sender through the server.
import { isImapSender, type ComposerFormState } from './formState'
import { sendThroughImap } from './imapSend'
import { buildOutgoingMessage, submitComposedMessage } from './serverSend'

export async function dispatchSend(form: ComposerFormState): Promise<void> {
  if (isImapSender(form.sender)) {
    await sendThroughImap(form)
    return
  }
  await submitComposedMessage(await buildOutgoingMessage(form))
}
