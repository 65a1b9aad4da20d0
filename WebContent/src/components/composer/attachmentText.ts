// How an attachment's size and name are written in the attachment rows.
import { byteSizeText } from '../../services/mail/display/byteSize'

/** Bytes, KB and MB with one decimal, GB with two. */
export function formatAttachmentSize(bytes: number): string {
  if (bytes < 1073741824) return byteSizeText(bytes)
  return (bytes / 1073741824).toFixed(2) + ' GB'
}

/** A name cut to the limit, keeping a short extension visible after "…". */
export function shortenFileName(name: string, limit = 24): string {
  if (name.length <= limit) return name
  const dot = name.lastIndexOf('.')
  const extension = dot > 0 ? name.slice(dot) : ''
  if (extension && extension.length <= 6) {
    const stem = limit - extension.length - 1
    if (stem >= 4) return name.slice(0, stem) + '…' + extension
  }
  return name.slice(0, limit - 1) + '…'
}
