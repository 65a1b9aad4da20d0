// Files handed to the server inside this session: a message then refers to them by
// the upload id instead of carrying their bytes in the protocol request.
import { getTARNELClient } from '../../core/tarnel'
import { base64ToBytes } from '../../core/transport/types'

export interface InlineImage {
  contentId: string
  /** The picture's bytes as Base64 text. */
  data: string
  mimeType: string
  uploadId?: string
}

/** The server knows an upload only by this id: the decimal text of a random number below 10^9. */
function newUploadId(): string {
  const [random] = crypto.getRandomValues(new Uint32Array(1))
  return String(random % 1_000_000_000)
}

/** A file name the upload form carries safely: letters, digits, ".", "_" and "-" only. */
export function cleanUploadName(name: string): string {
  return name.replace(/[^A-Za-z0-9._-]/g, '_').replace(/_+/g, '_')
}

/** Posts the data into the session; answers the id that refers to it. */
export async function uploadToSession(data: Blob, name: string): Promise<string> {
  const client = getTARNELClient()
  const sessionId = client.getSessionId()
  if (!sessionId) throw new Error('No active session')
  const uploadId = newUploadId()
  const form = new FormData()
  form.append('fileData', data, cleanUploadName(name))
  const url = client.getBaseUrl().replace(/\/$/, '') + '/Session/' + sessionId + '/UPLOAD/' + uploadId
  const response = await fetch(url, { method: 'POST', body: form })
  if (!response.ok) throw new Error('Upload failed: ' + response.status + ' ' + response.statusText)
  return uploadId
}

export function uploadAttachmentFile(file: File): Promise<string> {
  return uploadToSession(file, file.name)
}

export function uploadInlineImage(image: InlineImage): Promise<string> {
  const bytes = base64ToBytes(image.data)
  const subtype = image.mimeType.split('/')[1] || 'png'
  const name = 'inline-' + image.contentId.split('@')[0] + '.' + subtype
  return uploadToSession(new Blob([bytes as BlobPart], { type: image.mimeType }), name)
}
