// Saving the shown message as a PDF file through the document bridge: offered only
// while document editing is on, since the same bridge converts the page.
import { computed, ref } from 'vue'
import { prefText } from '../../../services/core/prefs'
import { isCollaboraAvailable } from '../../../services/files/documentEditing'
import { exportMessagePdf, type PrintableMessage } from '../../../services/mail/list/print'

export function usePdfExport() {
  const pdfBusy = ref(false)
  const pdfAvailable = computed(() => isCollaboraAvailable())

  async function savePdf(message: PrintableMessage, bodyHtml: string): Promise<void> {
    const bridgeUrl = prefText('WopiBridgeUrl').trim()
    if (pdfBusy.value || !bridgeUrl) return
    pdfBusy.value = true
    try {
      await exportMessagePdf(message, bodyHtml, bridgeUrl)
    } catch {
      // a conversion that failed leaves nothing to show
    } finally {
      pdfBusy.value = false
    }
  }

  return { pdfAvailable, pdfBusy, savePdf }
}
