// The office documents a user can make: each from one of the server's templates,
// stored under the name typed with the template's extension.

export type DocumentKind = 'document' | 'spreadsheet' | 'presentation'

export interface DocumentTemplate {
  template: string
  extension: string
}

export const DOCUMENT_TEMPLATES: Readonly<Record<DocumentKind, DocumentTemplate>> = {
  document: { template: 'documenttemplate_text.docx', extension: '.docx' },
  spreadsheet: { template: 'documenttemplate_spreadsheet.xlsx', extension: '.xlsx' },
  presentation: { template: 'documenttemplate_presentation.pptx', extension: '.pptx' },
}
