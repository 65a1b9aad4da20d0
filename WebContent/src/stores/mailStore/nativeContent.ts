// A native-mode message's content in the shape the mail view reads.
import type { AttachmentInfo, MessageDetail } from '../../services/mail/imap/client'
import type { MessageContent, NativeAttachment } from './types'

function attachment(info: AttachmentInfo, nested: boolean): NativeAttachment {
  const mapped: NativeAttachment = {
    filename: info.filename,
    name: info.filename,
    type: info.content_type,
    contentType: info.content_type,
    size: info.size,
    partId: info.id,
  }
  // One level of attached messages is shown; deeper ones stay plain attachments.
  if (info.inner_email && nested) {
    const inner = info.inner_email
    mapped.innerEmail = {
      subject: inner.subject,
      from: inner.from,
      to: inner.to,
      cc: inner.cc,
      date: inner.date,
      htmlBody: inner.html_body,
      textBody: inner.text_body,
      attachments: (inner.attachments ?? []).map((child) => attachment(child, false)),
    }
  }
  return mapped
}

export function nativeMessageContent(detail: MessageDetail): MessageContent {
  return {
    htmlBody: detail.html_body,
    textBody: detail.text_body,
    attachments: (detail.attachments ?? []).map((info) => attachment(info, true)),
  }
}
