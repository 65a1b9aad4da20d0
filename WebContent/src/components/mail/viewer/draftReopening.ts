// A stored draft brought back into a composer. Its pictures are referred to by content
// id, which only the stored message resolves, and the next save replaces that message:
// so they come into the editor as bytes, as pasted pictures do, and every later save
// or send carries them again. Its attached files come back into the attachment list by
// reference to the stored draft's parts, as a forward takes them: without them a draft
// sent later would go out without the files it was saved with.
import { prefText } from '../../../services/core/prefs'
import { inlineSessionImages } from '../../../services/mail/composer/outgoingHtml'
import { forwardAttachmentsOf } from '../../../services/mail/composer/replyForward'
import type { ComposeRequest } from '../../../stores/compose'
import { isNativeMessage, withInlineParts, type ShownAttachment, type ShownMessage } from './messageView'

async function draftBody(message: ShownMessage): Promise<string> {
  if (!message.htmlBody) return message.textBody || ''
  if (isNativeMessage(message)) return message.htmlBody
  return inlineSessionImages(withInlineParts(message.htmlBody, message))
}

/** The draft's parts that are files, not pictures its HTML shows by content id. */
function attachedFiles(message: ShownMessage): ShownAttachment[] {
  const html = (message.htmlBody ?? '').toLowerCase()
  return (message.attachments ?? []).filter((attachment) => {
    const id = (attachment.contentID ?? '').replace(/^<|>$/g, '').toLowerCase()
    return !id || !html.includes('cid:' + id)
  })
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
    forwardAttachments: forwardAttachmentsOf({
      ...message,
      from: message.from ?? '',
      subject: message.subject ?? '',
      attachments: attachedFiles(message),
    }),
  }
}
