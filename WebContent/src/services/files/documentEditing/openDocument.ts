// Opening a stored document or a message's office attachment in an editor window,
// always on a temporary copy in the user's storage.
import { getTransport } from '../../core/transport'
import { bytesToBase64 } from '../../core/transport/types'
import { messagePartUrl } from '../../mail/composer/sessionUrls'
import { parentFolder } from '../fileItems'
import { copyItem, createDirectory, writeFileContent } from '../fileStorage'
import { buildEditorUrls, isOfficeDocument } from './editorConfig'
import { lastSegment, openSessionWindow, TEMP_FOLDER, tempCopyPath, withoutLeadingSlash } from './editorSessions'

export const NOT_OFFICE_DOCUMENT = 'Not a supported Office document'

async function ensureTempFolder(): Promise<void> {
  try {
    await createDirectory(TEMP_FOLDER)
  } catch {
    // it exists already
  }
}

/** A stored document; `readOnly` shows it without Save (a shared folder the user may only read). */
export async function openDocumentInCollabora(path: string, fileName?: string, options: { readOnly?: boolean } = {}): Promise<string> {
  const readOnly = options.readOnly === true
  const name = fileName || lastSegment(path)
  if (!isOfficeDocument(name)) throw new Error(NOT_OFFICE_DOCUMENT)
  const targetDirectory = parentFolder(path)
  const originalFilePath = withoutLeadingSlash(path)
  await ensureTempFolder()
  const temp = tempCopyPath(name)
  await copyItem(path, temp)
  const urls = buildEditorUrls(temp, readOnly)
  return openSessionWindow({
    filePath: temp,
    tempFilePath: temp,
    fileName: name,
    originalFileName: name,
    wopiSrc: urls.wopiSrc,
    collaboraEditorUrl: urls.editorUrl,
    targetDirectory,
    originalFilePath,
    isAttachment: false,
    readOnly,
  })
}

/** An office attachment, shown read-only; "Save to Files..." makes an editable copy of it. */
export async function openAttachmentInCollabora(mailbox: string, uid: number, partId: string, fileName: string): Promise<string> {
  if (!isOfficeDocument(fileName)) throw new Error(NOT_OFFICE_DOCUMENT)
  const response = await getTransport().request({ method: 'GET', path: messagePartUrl(mailbox, uid, partId, fileName) })
  if (!response.ok) throw new Error('Failed to fetch attachment: HTTP ' + response.status)
  const bytes = await response.bytes()
  await ensureTempFolder()
  const temp = tempCopyPath(fileName)
  await writeFileContent(temp, bytesToBase64(bytes))
  const urls = buildEditorUrls(temp, true)
  return openSessionWindow({
    filePath: temp,
    tempFilePath: temp,
    fileName,
    originalFileName: fileName,
    wopiSrc: urls.wopiSrc,
    collaboraEditorUrl: urls.editorUrl,
    targetDirectory: '',
    originalFilePath: '',
    isAttachment: true,
    readOnly: true,
  })
}

/** A composer's attachment: a file of the storage opens for editing, a stored message part read-only. */
export async function openComposeAttachmentInCollabora(attachment: {
  name: string
  serverPath?: string
  mailbox?: string
  uid?: number | string
  partId?: string
}): Promise<string | null> {
  if (attachment.serverPath) return openDocumentInCollabora(attachment.serverPath, attachment.name)
  if (attachment.mailbox && attachment.uid !== undefined && attachment.partId) {
    return openAttachmentInCollabora(attachment.mailbox, Number(attachment.uid), attachment.partId, attachment.name)
  }
  return null
}
