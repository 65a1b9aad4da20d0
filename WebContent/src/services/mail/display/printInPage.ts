// Printing a page inside the application's own document. The desktop window prints only its
// main document (it opens no new windows, and its print operation draws the main frame, not a
// frame that asked), so the printable page is shown in an element of the main document that
// only printing sees, and everything else is hidden from printing.

/** The attribute that marks the element holding the page being printed. */
export const PRINT_PAGE_ATTRIBUTE = 'data-print-page'
const PRINT_STYLE_ID = 'print-page-style'

// The application's layout fills the window and scrolls inside itself; printed, the document
// must grow with the page so that a long message goes on to the next sheet.
const DOCUMENT_PRINT_STYLE = `
@media screen { [${PRINT_PAGE_ATTRIBUTE}] { display: none !important; } }
@media print {
  html, body { height: auto !important; min-height: 0 !important; overflow: visible !important; background: #fff !important; }
  body > :not([${PRINT_PAGE_ATTRIBUTE}]) { display: none !important; }
  [${PRINT_PAGE_ATTRIBUTE}] { display: block !important; }
  @page { margin: 15mm; }
}
`

function ensureDocumentPrintStyle(doc: Document): void {
  if (doc.getElementById(PRINT_STYLE_ID)) return
  const style = doc.createElement('style')
  style.id = PRINT_STYLE_ID
  style.textContent = DOCUMENT_PRINT_STYLE
  doc.head.append(style)
}

/**
 * Puts the printable page (a whole HTML document as text) into the document's print-only
 * element, replacing the one of an earlier print. The page is parsed in a document of its own,
 * where nothing loads or runs, and moved into a shadow root: its styles, and those the message
 * brings, stay inside and the application's styles stay out. The page's own policy, which
 * forbids script, does not travel with it, so its script elements are dropped here.
 */
export function showPrintPage(html: string, doc: Document = document): HTMLElement {
  const parsed = new DOMParser().parseFromString(html, 'text/html')
  for (const script of Array.from(parsed.querySelectorAll('script'))) script.remove()
  doc.querySelector(`[${PRINT_PAGE_ATTRIBUTE}]`)?.remove()
  ensureDocumentPrintStyle(doc)
  const host = doc.createElement('div')
  host.setAttribute(PRINT_PAGE_ATTRIBUTE, '')
  host.setAttribute('aria-hidden', 'true')
  const root = host.attachShadow({ mode: 'open' })
  for (const style of Array.from(parsed.head.querySelectorAll('style'))) root.append(doc.importNode(style, true))
  for (const node of Array.from(parsed.body.childNodes)) root.append(doc.importNode(node, true))
  doc.body.append(host)
  return host
}

/**
 * Prints the page through the window's own printing. The element stays until the next print:
 * the desktop host shows its print dialog after print() has returned, and draws the pages
 * only once the person has chosen where they go.
 */
export function printInPage(html: string): void {
  showPrintPage(html)
  window.print()
}
