// The office documents the create menu makes from the server's templates, and opening a
// new one in the document editor.
import type { Component } from 'vue'
import { FileText, Presentation, Sheet } from 'lucide-vue-next'
import { DOCUMENT_TEMPLATES, type DocumentTemplate } from '../../services/files/documentTemplates'
import { createDocumentFromTemplate } from '../../services/files/fileStorage'
import { withExtension } from '../../services/files/fileItems'
import { openDocumentInCollabora } from '../../services/files/documentEditing'

export interface NewDocumentKind extends DocumentTemplate {
  titleKey: 'files.newDocument' | 'files.newSpreadsheet' | 'files.newPresentation'
  icon: Component
}

export const NEW_DOCUMENT_KINDS: readonly NewDocumentKind[] = [
  { titleKey: 'files.newDocument', icon: FileText, ...DOCUMENT_TEMPLATES.document },
  { titleKey: 'files.newSpreadsheet', icon: Sheet, ...DOCUMENT_TEMPLATES.spreadsheet },
  { titleKey: 'files.newPresentation', icon: Presentation, ...DOCUMENT_TEMPLATES.presentation },
]

/**
 * Makes the document at the top of the storage, then opens it. `created` runs between the two,
 * so a dialog can close once the document exists even when the editor then fails to open it.
 */
export async function createAndOpenDocument(kind: NewDocumentKind, name: string, created: () => void): Promise<void> {
  const fileName = withExtension(name, kind.extension)
  const path = '/' + fileName
  await createDocumentFromTemplate(kind.template, path)
  created()
  await openDocumentInCollabora(path, fileName)
}
