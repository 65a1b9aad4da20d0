// The HTML a message sent through the server carries: the pictures of a replied-to
// or forwarded message taken along as bytes, lists and paragraphs written so that
// other mail programs show them as the editor did, and pasted pictures sent as
// inline parts referred to by content id instead of data: URLs.
import { attachmentError } from './attachmentError'
import { uploadInlineImage, type InlineImage } from './sessionUpload'
import { ownPartUrl } from './sessionUrls'

async function dataUrlOf(url: string): Promise<string | null> {
  try {
    const response = await fetch(url)
    if (!response.ok) return null
    const blob = await response.blob()
    return await new Promise<string | null>((resolve) => {
      const reader = new FileReader()
      reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null)
      reader.onerror = () => resolve(null)
      reader.readAsDataURL(blob)
    })
  } catch {
    return null
  }
}

const IMG_SRC = /(<img\b[^>]*?\bsrc=)(["'])([^"']*)\2/gi

/**
 * Puts the bytes of each picture of this login's own stored messages into the HTML,
 * read through the session in use (a silent login may have begun another since the
 * picture was shown). Pictures from anywhere else (another server, another session)
 * are left as they are: a URL from a message must never be fetched with this session.
 * A picture that cannot be fetched keeps its URL.
 */
export async function inlineSessionImages(html: string): Promise<string> {
  const urls = new Map<string, string>()
  for (const match of html.matchAll(IMG_SRC)) {
    const own = ownPartUrl(match[3])
    if (own) urls.set(match[3], own)
  }
  const dataUrls = new Map<string, string>()
  for (const [url, own] of urls) {
    const dataUrl = await dataUrlOf(own)
    if (dataUrl) dataUrls.set(url, dataUrl)
  }
  return html.replace(IMG_SRC, (whole, start: string, quote: string, url: string) => {
    const dataUrl = dataUrls.get(url)
    return dataUrl ? start + quote + dataUrl + quote : whole
  })
}

const CHECKBOX_FONT = "font-family: 'Segoe UI Symbol', Arial Unicode MS, sans-serif;"
const FLAT = 'margin:0;padding:0;'

function writeTaskLists(doc: Document): void {
  for (const list of doc.querySelectorAll('ul[data-type="taskList"]')) {
    for (const item of list.querySelectorAll(':scope > li[data-type="taskItem"]')) {
      const box = doc.createElement('span')
      box.setAttribute('style', CHECKBOX_FONT)
      box.textContent = item.getAttribute('data-checked') === 'true' ? '☑' : '☐'
      const text = item.querySelector('div')
      const content = text ? [...text.childNodes] : [doc.createTextNode(item.textContent ?? '')]
      item.replaceChildren(box, doc.createTextNode(' '), ...content)
      item.removeAttribute('data-type')
      item.removeAttribute('data-checked')
    }
    list.removeAttribute('data-type')
    list.setAttribute('style', 'list-style: none; padding-left: 0;')
  }
}

/** Task lists as ☑/☐ items, no form controls, and paragraphs without the reader's default margins. */
export function normalizeOutgoingHtml(html: string): string {
  if (!html) return ''
  const doc = new DOMParser().parseFromString(html, 'text/html')
  writeTaskLists(doc)
  for (const input of doc.querySelectorAll('input[type="checkbox"]')) input.remove()
  for (const label of doc.querySelectorAll('label')) if (!label.innerHTML.trim()) label.remove()
  // Readers drop the line of an empty paragraph; a blank keeps it (also in a paragraph
  // that carries a style, as a reopened draft's paragraphs do).
  for (const paragraph of doc.querySelectorAll('p')) {
    const only = paragraph.childNodes.length === 1 ? paragraph.firstChild : null
    if (paragraph.childNodes.length === 0 || only?.nodeName === 'BR') paragraph.replaceChildren('\u00a0')
  }
  return ('<div style="' + FLAT + '">' + doc.body.innerHTML + '</div>').replace(/<p>/g, '<p style="' + FLAT + '">')
}

const DATA_IMAGE_SRC = /src="data:(image\/[a-z0-9.+-]+);base64,([^"]*)"/gi

/**
 * Replaces each pasted picture (a data: URL) by a content id and uploads it into the
 * session. A picture that cannot be uploaded stops the send with its name: the
 * message must not go out with a reference to a part it does not carry.
 */
export async function extractAndUploadInlineImages(html: string): Promise<{ html: string; images: InlineImage[] }> {
  const images: InlineImage[] = []
  const now = Date.now()
  const result = html.replace(DATA_IMAGE_SRC, (_, mimeType: string, data: string) => {
    const contentId = 'inline-image-' + now + '-' + (images.length + 1) + '@tervalo'
    images.push({ contentId, data, mimeType: mimeType.toLowerCase() })
    return 'src="cid:' + contentId + '"'
  })
  for (const image of images) {
    try {
      image.uploadId = await uploadInlineImage(image)
    } catch (error) {
      throw attachmentError(image.contentId.split('@')[0], error)
    }
  }
  return { html: result, images }
}
