// A stored draft brought back into a composer. Its pictures are referred to by content
// id, which only the stored message resolves, and the next save replaces that message:
// so they come into the editor as bytes, as pasted pictures do, and every later save
// or send carries them again.
import { prefText } from '../../../services/core/prefs'
import { inlineSessionImages } from '../../../services/mail/composer/outgoingHtml'
import type { ComposeRequest } from '../../../stores/compose'
import { isNativeMessage, withInlineParts, type ShownMessage } from './messageView'

async function draftBody(message: ShownMessage): Promise<string> {
  if (!message.htmlBody) return message.textBody || ''
  if (isNativeMessage(message)) return message.htmlBody
  return inlineSessionImages(withInlineParts(message.htmlBody, message))
}

/** The composer fields of "Edit Draft" for a shown draft. */
export async function draftComposeRequest(message: ShownMessage): Promise<ComposeRequest> {
  return {
    to: message.to ?? '',
    cc: message.cc ?? '',
    bcc: message.bcc ?? '',
    subject: message.subject ?? '',
    body: await draftBody(message),
    draftUID: parseInt(message.uid, 10),
    draftMailbox: message.folder || prefText('DraftsBox') || 'Drafts',
  }
}
