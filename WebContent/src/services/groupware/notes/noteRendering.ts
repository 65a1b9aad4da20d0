// The server renders a stored note as an HTML page. The page is the server's
// rendering of user text, so it is only parsed, as an inert document: nothing
// of it is put into the page and none of its scripts or handlers run.
import { getTARNELClient } from '../../core/tarnel'
import { getTransport } from '../../core/transport'

export interface NoteBody {
  title?: string
  body: string
  htmlBody: string
}

export const PREVIEW_LENGTH = 200

/** The rendering's address: session, the notebook's folder handle and the message UID. */
export function noteRenderingUrl(folderHandle: string, uid: string): string {
  const client = getTARNELClient()
  const base = client.getBaseUrl().replace(/\/$/, '')
  return `${base}/Session/${encodeURIComponent(client.getSessionId())}/FORMAT/tervalo/${encodeURIComponent(folderHandle)}/${encodeURIComponent(uid)}`
}

/** Title and body of a rendered note; null when the page holds no body. */
export function readRenderedNote(html: string): NoteBody | null {
  const doc = new DOMParser().parseFromString(html, 'text/html')
  let title: string | undefined
  for (const name of doc.querySelectorAll('.rfcfieldname')) {
    if (name.textContent?.trim().replace(/:$/, '') !== 'Subject') continue
    const value = name.nextElementSibling
    if (value) title = value.textContent?.trim() ?? ''
    break
  }
  const body = doc.querySelector('.letterText') ?? doc.querySelector('.tervalo-RFC822-body')
  if (!body) return null
  return { title, body: body.textContent ?? '', htmlBody: body.innerHTML }
}

/** Fetches and reads the server's rendering of a note. */
export async function readNoteBody(folderHandle: string, uid: string): Promise<NoteBody | null> {
  const response = await getTransport().request({ method: 'GET', path: noteRenderingUrl(folderHandle, uid) })
  if (!response.ok) throw new Error('HTTP ' + response.status)
  return readRenderedNote(await response.text())
}
