// A stored message keeps the bytes of the session uploads its MIME tree refers to, as
// the server does when it builds the message: each part with an `uploadID` becomes
// an ordinary part (type and subtype of the upload, its name and size), and its bytes
// are served under the part's id like every other part.
import { storageOf } from './fileStorage.mjs'
import { SimError } from './state.mjs'
import { attr } from './xml.mjs'

/** The numbered MIME tree with its uploads resolved, and the uploaded bytes by part id. */
export function withUploadedParts(user, mime) {
  const { uploads } = storageOf(user)
  const partContents = {}
  const resolve = (element) => {
    const children = element.children.map((child) => (child.name === 'MIME' ? resolve(child) : child))
    const uploadId = attr(element, 'uploadID')
    if (uploadId === null) return { ...element, children }
    const upload = uploads.get(uploadId)
    if (!upload) throw new SimError(`Upload ${uploadId} not found`, 517)
    const [type, subtype] = upload.type.split('/')
    partContents[attr(element, 'partID')] = upload.bytes
    const kept = element.attrs.filter(([key]) => !['uploadID', 'type', 'subtype', 'Disposition-filename', 'estimatedSize'].includes(key))
    return {
      ...element,
      children,
      attrs: [...kept, ['type', type], ['subtype', subtype ?? 'octet-stream'], ['Disposition-filename', upload.name], ['estimatedSize', String(upload.bytes.length)]],
    }
  }
  return { mime: resolve(mime), partContents }
}
