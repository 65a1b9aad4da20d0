// The printable page of a message, printing it and turning it into a PDF through the
// document bridge, which the groupware server reaches on the page's behalf.
import { byteSizeText } from '../display/byteSize'
import { printInPage } from '../display/printInPage'
import { $t } from '../../../i18n'
import { isDesktopHost } from '../../../platform/host'
import { httpCall } from '../../core/httpCall'
import { base64ToBytes } from '../../core/transport/types'

export interface PrintableMessage {
  subject?: string
  from?: string
  to?: string
  cc?: string
  date?: Date | string
  attachments?: { filename: string; size?: number }[]
}

const PDF_TIMEOUT_SECONDS = 15
const OBJECT_URL_LIFETIME_MS = 60000

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
}

function dateText(value: Date | string | undefined): string {
  const date = value instanceof Date ? value : value ? new Date(value) : null
  if (!date || Number.isNaN(date.getTime())) return ''
  return date.toLocaleString(undefined, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric', hour: '2-digit', minute: '2-digit' })
}

// ":host" gives the page's look to the element that holds it when the page is shown inside the
// application's document for printing (see printInPage).
const STYLES = `
body, :host { font-family: system-ui, -apple-system, "Segoe UI", sans-serif; font-size: 13px; line-height: 1.5; margin: 0; padding: 16px; color: #111; }
.print-bar { margin-bottom: 12px; }
.header { border-bottom: 1px solid #ccc; padding-bottom: 8px; margin-bottom: 12px; }
.header td.label { font-weight: bold; color: #666; width: 70px; white-space: nowrap; vertical-align: top; }
.body img { max-width: 100%; height: auto; }
.body blockquote { border-left: 2px solid #ccc; margin-left: 0; padding-left: 10px; }
.attachments { border-top: 1px solid #ccc; margin-top: 16px; padding-top: 8px; }
.attachments td.size { text-align: right; color: #888; }
@media print { .print-bar { display: none; } @page { margin: 15mm; } }
`

/**
 * The page: the body HTML is the viewer's sanitised body; every header text is escaped,
 * and the page's policy forbids script: the page that opens it wires the print button.
 */
export function buildPrintHtml(message: PrintableMessage, bodyHtml: string): string {
  const subject = message.subject || $t('viewer.noSubject')
  const row = (label: string, value: string) => `<tr><td class="label">${escapeText(label)}</td><td>${value}</td></tr>`
  const rows = [row($t('viewer.fromLabel'), escapeText(message.from ?? '')), row($t('viewer.toLabel'), escapeText(message.to ?? ''))]
  if (message.cc) rows.push(row($t('viewer.ccLabel'), escapeText(message.cc)))
  rows.push(row('Date:', escapeText(dateText(message.date))))
  rows.push(row('Subject:', `<b>${escapeText(subject)}</b>`))
  const attachments = message.attachments ?? []
  const attachmentSection =
    attachments.length === 0
      ? ''
      : `<div class="attachments"><div>${attachments.length} ${attachments.length === 1 ? 'attachment' : 'attachments'}</div><table>${attachments
          .map((a) => `<tr><td>${escapeText(a.filename)}</td><td class="size">${byteSizeText(a.size ?? 0)}</td></tr>`)
          .join('')}</table></div>`
  return `<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'none'; style-src 'unsafe-inline'; img-src * data:; font-src * data:">
<meta name="referrer" content="no-referrer">
<title>${escapeText(subject)}</title><style>${STYLES}</style></head>
<body><div class="print-bar"><button type="button" data-print-button>${escapeText($t('viewer.print'))}</button></div>
<table class="header">${rows.join('')}</table>
<div class="body">${bodyHtml}</div>
${attachmentSection}
</body></html>`
}

function wirePrintButton(target: Window): void {
  target.document.querySelector('[data-print-button]')?.addEventListener('click', () => target.print())
}

/**
 * Prints a message: a new window in a browser; in the desktop window, which opens no new
 * windows, the page inside the application's document and the host's print operation.
 */
export function printMessage(message: PrintableMessage, bodyHtml: string): void {
  const html = buildPrintHtml(message, bodyHtml)
  if (isDesktopHost()) {
    printInPage(html)
    return
  }
  const target = window.open('', '_blank')
  if (!target) {
    window.alert($t('viewer.printBlockedPopup'))
    return
  }
  target.document.open()
  target.document.write(html)
  target.document.close()
  wirePrintButton(target)
}

export function pdfFileName(subject: string | undefined): string {
  return (subject || 'email').replace(/[^A-Za-z0-9 _-]/g, '_') + '.pdf'
}

export async function exportMessagePdf(message: PrintableMessage, bodyHtml: string, bridgeUrl: string): Promise<void> {
  const page = buildPrintHtml(message, bodyHtml)
  const url = bridgeUrl.replace(/\/+$/, '') + '/convert-to-pdf'
  const answer = await httpCall(url, {
    body: JSON.stringify({ html: page }),
    contentType: 'application',
    contentSubtype: 'json',
    timeout: PDF_TIMEOUT_SECONDS,
  })
  if (answer.responseCode !== 200) throw new Error('PDF conversion failed: ' + answer.responseCode + ' ' + answer.responseText)
  let parsed: { pdf?: string; error?: string }
  try {
    parsed = JSON.parse(answer.body) as { pdf?: string; error?: string }
  } catch {
    parsed = {}
  }
  if (!parsed.pdf) throw new Error('No PDF data in response: ' + (parsed.error || 'unknown error'))
  const blob = new Blob([base64ToBytes(parsed.pdf) as BlobPart], { type: 'application/pdf' })
  const objectUrl = URL.createObjectURL(blob)
  const link = document.createElement('a')
  link.href = objectUrl
  link.download = pdfFileName(message.subject)
  document.body.appendChild(link)
  link.click()
  link.remove()
  setTimeout(() => URL.revokeObjectURL(objectUrl), OBJECT_URL_LIFETIME_MS)
}
