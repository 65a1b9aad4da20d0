// The office documents the create menu makes from the server's templates, and opening a
// new one in the document editor.
import type { Component } from 'vue'
import { FileText, Presentation, Sheet } from 'lucide-vue-next'
import { createDocumentFromTemplate } from '../../services/files/fileStorage'
import { openDocumentInCollabora } from '../../services/files/documentEditing'

export interface NewDocumentKind {
  titleKey: 'files.newDocument' | 'files.newSpreadsheet' | 'files.newPresentation'
  icon: Component
  template: string
  extension: string
}

export const NEW_DOCUMENT_KINDS: readonly NewDocumentKind[] = [
  { titleKey: 'files.newDocument', icon: FileText, template: 'documenttemplate_text.docx', extension: '.docx' },
  { titleKey: 'files.newSpreadsheet', icon: Sheet, template: 'documenttemplate_spreadsheet.xlsx', extension: '.xlsx' },
  { titleKey: 'files.newPresentation', icon: Presentation, template: 'documenttemplate_presentation.pptx', extension: '.pptx' },
]

/** The stored name: the typed one, with the kind's extension unless it ends with it already. */
export function newDocumentName(kind: NewDocumentKind, name: string): string {
  return name.endsWith(kind.extension) ? name : name + kind.extension
}

/**
 * Makes the document at the top of the storage, then opens it. `created` runs between the two,
 * so a dialog can close once the document exists even when the editor then fails to open it.
 */
export async function createAndOpenDocument(kind: NewDocumentKind, name: string, created: () => void): Promise<void> {
  const fileName = newDocumentName(kind, name)
  const path = '/' + fileName
  await createDocumentFromTemplate(kind.template, path)
  created()
  await openDocumentInCollabora(path, fileName)
}
