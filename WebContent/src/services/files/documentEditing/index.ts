// Editing office documents of the file storage and of messages in the document editor.
import { unregisterCollabora } from './editorConfig'
import { closeAllSessions } from './editorSessions'

export {
  collaboraError,
  initCollabora,
  isCollaboraAvailable,
  isOfficeDocument,
  buildEditorUrls,
  setCollaboraCredentials,
  unregisterCollabora,
} from './editorConfig'
export {
  closeAllSessions,
  closeSession,
  confirmDiscardAll,
  editorSessions,
  focusedSessionId,
  focusSession,
  minimizeSession,
  restoreSession,
  saveSession,
  saveSessionAs,
  type EditorSession,
} from './editorSessions'
export { NOT_OFFICE_DOCUMENT, openAttachmentInCollabora, openComposeAttachmentInCollabora, openDocumentInCollabora } from './openDocument'

/** At sign-out, while the session still answers: closes every editor window and leaves the bridge. */
export async function endDocumentEditing(): Promise<void> {
  await closeAllSessions()
  await unregisterCollabora()
}
